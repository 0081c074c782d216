/*
 * Supplies a sequential random generator and, apart from it, noise that depends only on position
 * and seed. Fractal layers ValueNoise, which blends the hashed values of four lattice corners.
 */
#include "draw/Random.h"

#include <cmath>

namespace tarn::art {

// A state of 0 would stay 0 for good, so the seed must not be zero. From state 1 the first result
// is 270369.
std::uint32_t Random::Next() {
  // xorshift32: tiny, fast and fully specified.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

double Hash01(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed * 374761393u + static_cast<std::uint32_t>(x) * 668265263u +
                    static_cast<std::uint32_t>(y) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Keeps the top 24 bits, so the result is below 1.
  return (h >> 8) / 16777216.0;
}

namespace {

double SmoothStep(double t) { return t * t * (3.0 - 2.0 * t); }

}  // namespace

double ValueNoise(double x, double y, std::uint32_t seed) {
  // Floor, unlike a cast, keeps cells continuous below zero: -0.3 belongs to cell -1.
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = SmoothStep(x - fx), ty = SmoothStep(y - fy);
  const double top = Hash01(ix, iy, seed) + (Hash01(ix + 1, iy, seed) - Hash01(ix, iy, seed)) * tx;
  const double bottom =
      Hash01(ix, iy + 1, seed) + (Hash01(ix + 1, iy + 1, seed) - Hash01(ix, iy + 1, seed)) * tx;
  return top + (bottom - top) * ty;
}

double Fractal(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101u) * weight;
    total += weight;
    weight *= 0.5;
    x *= 2;
    y *= 2;
  }
  // Dividing by the weights' sum, 1.75 for three octaves, keeps the range 0 to 1. At least one
  // octave is needed.
  return sum / total;
}

}  // namespace tarn::art
