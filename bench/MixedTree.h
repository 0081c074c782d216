#pragma once

// A game tree for the update-run benchmarks, the same on every machine: files
// over nested folders, a few large archives holding a quarter of the bytes and
// many small files, of three kinds of content: text that compresses well,
// binary records that compress very well, and random bytes that do not.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::bench {

// splitmix64: fast enough that a gibibyte is written in seconds.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t operator()() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>((*this)() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

inline void AppendText(Random& random, std::string& out, std::size_t size) {
  static constexpr std::array<std::string_view, 12> kWords = {
      "model ", "texture ", "level ", "sound ", "player ", "quest ",
      "item ",  "shader ",  "spawn ", "zone ",  "dialog ", "\n"};
  while (out.size() < size) {
    const std::uint64_t r = random();
    out += kWords[r % kWords.size()];
    const auto number = static_cast<unsigned>((r >> 8) % 1000);
    char digits[8];
    const int length = std::snprintf(digits, sizeof digits, "%u ", number);
    out.append(digits, static_cast<std::size_t>(length));
  }
}

inline void AppendRecords(Random& random, std::string& out, std::size_t size) {
  for (std::uint32_t id = 0; out.size() < size; ++id) {
    const std::uint32_t fields[4] = {id, 0x3F800000u, static_cast<std::uint32_t>(random() % 64), 0};
    out.append(reinterpret_cast<const char*>(fields), sizeof fields);
  }
}

inline void AppendNoise(Random& random, std::string& out, std::size_t size) {
  while (out.size() < size) {
    const std::uint64_t word = random();
    out.append(reinterpret_cast<const char*>(&word), sizeof word);
  }
}

// Sizes that add up to total: a few equal large ones first, then the rest
// spread log-uniformly over a range of 1 to 4096.
inline std::vector<std::size_t> MixedSizes(Random& random, std::size_t files, std::size_t total) {
  constexpr std::size_t kLargeFiles = 8;
  constexpr double kLargeShare = 0.25;
  const std::size_t large = files > 4 * kLargeFiles ? kLargeFiles : 0;
  const std::size_t largeSize =
      large ? static_cast<std::size_t>(static_cast<double>(total) * kLargeShare /
                                       static_cast<double>(large))
            : 0;
  std::vector<std::size_t> sizes(large, largeSize);
  std::vector<double> weights(files - large);
  double sum = 0;
  for (double& w : weights) sum += (w = std::exp2(12.0 * random.Unit()));
  const double rest = static_cast<double>(total - large * largeSize);
  for (double w : weights) sizes.push_back(static_cast<std::size_t>(w / sum * rest));
  std::size_t assigned = 0;
  for (std::size_t s : sizes) assigned += s;
  sizes.back() += total - assigned;
  return sizes;
}

// Sizes spread log-uniformly from smallest to largest bytes.
inline std::vector<std::size_t> RangedSizes(Random& random, std::size_t files, std::size_t smallest,
                                            std::size_t largest) {
  const double span = std::log2(static_cast<double>(largest) / static_cast<double>(smallest));
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < files; ++i) {
    sizes.push_back(
        static_cast<std::size_t>(static_cast<double>(smallest) * std::exp2(span * random.Unit())));
  }
  return sizes;
}

// Writes one file of each size below root, the content kinds taking turns.
inline void WriteTree(const std::filesystem::path& root, Random& random,
                      const std::vector<std::size_t>& sizes) {
  std::string content;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "d%02zu/s%zu/file%05zu.dat", i % 40, i % 3, i);
    const std::filesystem::path path = root / name;
    std::filesystem::create_directories(path.parent_path());
    content.clear();
    if (i % 3 == 0) AppendText(random, content, sizes[i]);
    if (i % 3 == 1) AppendRecords(random, content, sizes[i]);
    if (i % 3 == 2) AppendNoise(random, content, sizes[i]);
    content.resize(sizes[i]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}

// The tree of mixed sizes that add up to totalBytes.
inline void WriteMixedTree(const std::filesystem::path& root, std::size_t files,
                           std::size_t totalBytes) {
  Random random(11);
  WriteTree(root, random, MixedSizes(random, files, totalBytes));
}

// A tree of small files only, each of smallest to largest bytes.
inline void WriteSmallFilesTree(const std::filesystem::path& root, std::size_t files,
                                std::size_t smallest, std::size_t largest) {
  Random random(11);
  WriteTree(root, random, RangedSizes(random, files, smallest, largest));
}

// The main of a benchmark that needs a tree: "--generate DIR FILES MEBIBYTES"
// writes the mixed tree, "--generate-small DIR FILES MIN_KIB MAX_KIB" the
// tree of small files, runArgs other arguments run bench; anything else
// prints usage.
template <typename Bench>
int GenerateOrRun(const char* name, const char* usage, int argc, char** argv, Bench bench,
                  int runArgs = 4) {
  const auto number = [argv](int i) { return std::strtoul(argv[i], nullptr, 10); };
  try {
    if (argc == 5 && std::string_view(argv[1]) == "--generate") {
      WriteMixedTree(argv[2], number(3), number(4) * 1024 * 1024);
      return 0;
    }
    if (argc == 6 && std::string_view(argv[1]) == "--generate-small") {
      WriteSmallFilesTree(argv[2], number(3), number(4) * 1024, number(5) * 1024);
      return 0;
    }
    if (argc == runArgs + 1) return bench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: %s %s | --generate DIR FILES MEBIBYTES"
               " | --generate-small DIR FILES MIN_KIB MAX_KIB\n",
               name, usage);
  return 2;
}

}  // namespace tarn::bench
