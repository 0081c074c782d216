// bench_publish DIR FILES MEBIBYTES: writes a game tree for the publish
// benchmark, the same on every machine: FILES files over nested folders,
// MEBIBYTES in all, a few large archives and many small files, of three kinds
// of content: text that compresses well, binary records that compress very
// well, and random bytes that do not compress.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargeFiles = 8;
constexpr double kLargeShare = 0.25;

std::string Text(std::mt19937& random, std::size_t size) {
  static constexpr std::array<std::string_view, 12> kWords = {
      "model ", "texture ", "level ", "sound ", "player ", "quest ",
      "item ",  "shader ",  "spawn ", "zone ",  "dialog ", "\n"};
  std::string text;
  while (text.size() < size) {
    text += kWords[random() % kWords.size()];
    text += std::to_string(random() % 1000);
    text += ' ';
  }
  text.resize(size);
  return text;
}

std::string Records(std::mt19937& random, std::size_t size) {
  std::string data;
  for (std::uint32_t id = 0; data.size() < size; ++id) {
    const std::uint32_t fields[4] = {id, 0x3F800000u, static_cast<std::uint32_t>(random() % 64), 0};
    data.append(reinterpret_cast<const char*>(fields), sizeof fields);
  }
  data.resize(size);
  return data;
}

std::string Noise(std::mt19937& random, std::size_t size) {
  std::string data(size + 4, '\0');
  for (std::size_t i = 0; i < size; i += 4) {
    const auto word = static_cast<std::uint32_t>(random());
    data.replace(i, 4, reinterpret_cast<const char*>(&word), 4);
  }
  data.resize(size);
  return data;
}

// Sizes that add up to total: kLargeFiles equal large ones first, then the
// rest spread log-uniformly between 1 and 4096 units.
std::vector<std::size_t> Sizes(std::mt19937& random, std::size_t files, std::size_t total) {
  const std::size_t large = files > kLargeFiles ? kLargeFiles : 0;
  const auto largeSize = static_cast<std::size_t>(total * kLargeShare / (large ? large : 1));
  std::vector<std::size_t> sizes(large, largeSize);
  std::uniform_real_distribution<double> exponent(0.0, 12.0);
  std::vector<double> weights(files - large);
  double sum = 0;
  for (double& w : weights) sum += (w = std::exp2(exponent(random)));
  const double rest = static_cast<double>(total - large * largeSize);
  for (double w : weights) sizes.push_back(static_cast<std::size_t>(w / sum * rest));
  std::size_t assigned = 0;
  for (std::size_t s : sizes) assigned += s;
  sizes.back() += total - assigned;
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_publish DIR FILES MEBIBYTES\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::size_t files = std::strtoul(argv[2], nullptr, 10);
  const std::size_t total = std::strtoul(argv[3], nullptr, 10) * 1024 * 1024;
  std::mt19937 random(11);
  const auto sizes = Sizes(random, files, total);
  for (std::size_t i = 0; i < files; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "d%02zu/s%zu/file%04zu.dat", i % 40, i % 3, i);
    const fs::path path = root / name;
    fs::create_directories(path.parent_path());
    const std::string content = i % 3 == 0   ? Text(random, sizes[i])
                                : i % 3 == 1 ? Records(random, sizes[i])
                                             : Noise(random, sizes[i]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return 1;
  }
  return 0;
}
