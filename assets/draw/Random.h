#pragma once

#include <cstdint>

// Pseudo-random numbers and noise defined here, not by the standard library's
// distributions, so that every machine draws the same pictures.
namespace tarn::art {

class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  std::uint32_t Next();
  double Uniform() { return (Next() >> 8) / 16777216.0; }
  double Range(double low, double high) { return low + (high - low) * Uniform(); }

 private:
  std::uint32_t state_;
};

// A value in [0, 1) that depends only on its arguments.
double Hash01(int x, int y, std::uint32_t seed);
// Smooth noise in [0, 1) over the plane, a lattice of one unit.
double ValueNoise(double x, double y, std::uint32_t seed);
// Several octaves of ValueNoise, each half as strong and twice as fine.
double Fractal(double x, double y, int octaves, std::uint32_t seed);

}  // namespace tarn::art
