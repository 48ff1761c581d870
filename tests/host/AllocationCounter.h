// Counts what goes through the global operator new of the test process, so a
// test can tell how many heap blocks, and how many bytes, an operation takes.
#pragma once

#include <cstddef>

#include "support/Sanitizers.h"

namespace hostcount {

struct Totals {
    std::size_t allocations = 0;
    std::size_t liveBytes = 0;
    std::size_t peakBytes = 0;
};

// Totals since the last reset (live and peak bytes count from the reset).
Totals totals();
void reset();

// From now on every request of at least `bytes` fails as when memory runs
// out (std::bad_alloc, or null from the nothrow forms), until failNone().
void failFrom(std::size_t bytes);
// From now on the `nth` request (1: the next one) fails, and only it.
void failAt(std::size_t nth);
// Whether the request that failAt named has come (and failed).
bool failedAt();
void failNone();

// Whether the library pools nodes and normal properties, taking them from
// large blocks instead of one heap block each.  It does not under
// AddressSanitizer, so that leaks and use-after-free stay visible, and the
// tests expect heap blocks accordingly.
constexpr bool kHostPools = !hpstest::kAddressSanitizer;

} // namespace hostcount
