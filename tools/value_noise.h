#pragma once
// Smooth value noise for the data generators, drawn from the one random generator so that a
// fixed seed gives the same textures every time.
#include <cmath>
#include <vector>

#include "platform/rtl/random.h"

// Smooth value noise on a wrapping lattice of the given period.
struct Noise {
  int Period;
  std::vector<float> Grid;
  explicit Noise(int period) : Period(period), Grid(size_t(period * period)) {
    for (float& g : Grid) g = float(rtl::RandomReal());
  }
  float At(float x, float y) const {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto g = [&](int i, int j) {
      i = ((i % Period) + Period) % Period;
      j = ((j % Period) + Period) % Period;
      return Grid[size_t(j * Period + i)];
    };
    auto sm = [](float t) { return t * t * (3 - 2 * t); };
    float a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * sm(fx);
    float b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * sm(fx);
    return a + (b - a) * sm(fy);
  }
  // Octaves over the unit square, wrapping: 0..1.
  float Fbm(float u, float v, int octaves = 4) const {
    float sum = 0, amp = 0.5f, norm = 0, f = float(Period);
    for (int o = 0; o < octaves; ++o) {
      sum += amp * At(u * f, v * f);
      norm += amp;
      amp *= 0.5f;
      f *= 2;
    }
    return sum / norm;
  }
};
