#!/usr/bin/env python3
"""relay.py TARGET_PORT DELAY_MS: a TCP relay on 127.0.0.1 in front of
TARGET_PORT that holds every chunk DELAY_MS milliseconds in each direction,
in order, as a distant server's link would. Prints the port it listens on as
its first line. Ends when its standard input closes (whoever started it is
done or gone) or after an hour at most."""

import asyncio
import os
import sys
import threading

CHUNK = 64 * 1024
HELD_CHUNKS = 256  # at most 16 MiB in flight each way per connection
MAX_CONNECTIONS = 64
LIFETIME = 3600


async def delay_line(reader, writer, delay):
    """Copies reader to writer, each chunk leaving delay seconds after it came."""
    loop = asyncio.get_running_loop()
    held = asyncio.Queue(HELD_CHUNKS)

    async def take():
        while True:
            data = await reader.read(CHUNK)
            await held.put((loop.time() + delay, data))
            if not data:
                return

    async def give():
        while True:
            due, data = await held.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not data:
                if writer.can_write_eof():
                    writer.write_eof()
                return
            writer.write(data)
            await writer.drain()

    await asyncio.gather(take(), give())


async def main(target_port, delay):
    open_connections = 0

    async def serve(client_reader, client_writer):
        nonlocal open_connections
        writers = [client_writer]
        try:
            if open_connections >= MAX_CONNECTIONS:
                return
            open_connections += 1
            try:
                server_reader, server_writer = await asyncio.open_connection(
                    "127.0.0.1", target_port)
                writers.append(server_writer)
                lines = [
                    asyncio.create_task(delay_line(client_reader, server_writer, delay)),
                    asyncio.create_task(delay_line(server_reader, client_writer, delay)),
                ]
                try:
                    # A broken side ends both directions.
                    await asyncio.wait(lines, return_when=asyncio.FIRST_EXCEPTION)
                finally:
                    for line in lines:
                        line.cancel()
                        if line.done() and not line.cancelled():
                            line.exception()  # seen: the closing below answers it
            finally:
                open_connections -= 1
        except (ConnectionError, OSError):
            pass  # either side gave up; the other is closed below
        finally:
            for writer in writers:
                writer.close()

    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)  # nothing to tidy: every connection ends with the process

    threading.Thread(target=watch_stdin, daemon=True).start()
    await asyncio.sleep(LIFETIME)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: relay.py TARGET_PORT DELAY_MS")
    asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]) / 1000))
