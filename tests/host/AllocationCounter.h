// Counts what goes through the global operator new of the test process, so a
// test can tell how many heap blocks, and how many bytes, an operation takes.
#pragma once

#include <cstddef>

namespace hostcount {

struct Totals {
    std::size_t allocations = 0;
    std::size_t liveBytes = 0;
    std::size_t peakBytes = 0;
};

// Totals since the last reset (live and peak bytes count from the reset).
Totals totals();
void reset();

} // namespace hostcount
