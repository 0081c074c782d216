# Rewrites a one-block bzip2 stream so that its block declares more selectors
# than any encoder writes (libbz2 reads and ignores the extra ones).
import bz2, sys

def bits_of(data):
    for byte in data:
        for i in range(7, -1, -1):
            yield (byte >> i) & 1

class Reader:
    def __init__(self, data): self.bits = list(bits_of(data)); self.pos = 0
    def get(self, n):
        v = 0
        for _ in range(n): v = (v << 1) | self.bits[self.pos]; self.pos += 1
        return v

out = []
def put(v, n):
    for i in range(n - 1, -1, -1): out.append((v >> i) & 1)

payload = (b"many selectors " * 40)
src = bz2.compress(payload, 9)
r = Reader(src)
put(r.get(32), 32)                   # BZh9
put(r.get(48), 48); put(r.get(32), 32); put(r.get(1), 1); put(r.get(24), 24)
used = r.get(16); put(used, 16)
for i in range(16):
    if used & (0x8000 >> i): put(r.get(16), 16)
groups = r.get(3); put(groups, 3)
count = r.get(15)
extra = 18010 - count
put(count + extra, 15)
for _ in range(count):
    while True:
        b = r.get(1); put(b, 1)
        if b == 0: break
put(0, extra)                         # extra selectors, all group 0
head = out[:]
for trim in range(8):                 # drop the old padding: no byte may follow the stream
    out = head + r.bits[r.pos:len(r.bits) - trim]
    while len(out) % 8: out.append(0)
    data = bytes(int("".join(map(str, out[i:i + 8])), 2) for i in range(0, len(out), 8))
    d = bz2.BZ2Decompressor()
    try:
        if d.decompress(data) == payload and d.eof and d.unused_data == b"": break
    except OSError:
        pass
else:
    raise SystemExit("no trim gives a clean stream")
open(sys.argv[1], "wb").write(data)
print(len(src), len(data))
