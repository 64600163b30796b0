#pragma once
// Test data that compresses unevenly: runs of one letter between stretches of noise, so that
// chunks of the same size pack to very different sizes and compression threads finish them out
// of order. The same size and seed give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace testdata {

inline std::string MixedData(size_t size, uint32_t seed) {
  std::string out;
  out.reserve(size);
  uint32_t x = seed;
  while (out.size() < size) {
    x = x * 1664525u + 1013904223u;
    if (x >> 30) {
      out.append(1 + (x >> 8) % 3000, char('a' + x % 7));
    } else {
      for (int i = 0; i < 2000; ++i, x = x * 1664525u + 1013904223u) out.push_back(char(x >> 24));
    }
  }
  out.resize(size);
  return out;
}

}  // namespace testdata
