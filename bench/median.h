#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The middle of the figures, or the mean of the two middle ones; what the
// benchmarks report, since a run disturbed by other work moves it least.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
