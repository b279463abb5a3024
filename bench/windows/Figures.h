// Prints a measured figure over several runs: median, min and max.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace BenchFigures {

// Runs without a measurement (negative values) are left out.
inline void Report(const char* what, std::vector<double> values, const char* unit) {
  std::erase_if(values, [](double v) { return v < 0; });
  if (values.empty()) {
    std::printf("%-34s no measurement\n", what);
    return;
  }
  std::sort(values.begin(), values.end());
  std::printf("%-34s median %8.2f %s   min %8.2f   max %8.2f   (%zu runs)\n", what, values[values.size() / 2], unit,
              values.front(), values.back(), values.size());
}

}  // namespace BenchFigures
