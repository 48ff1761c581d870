// What the pooled allocators of HAPTOS40 (nodes, normal properties, property
// slots) share: whether pooling is on, and the lock that guards a pool.
//
// The pools themselves: nodes in NodePool.cpp, whose interface is hpsNode's
// allocation functions and HostInternal.h; normal properties and property
// slot arrays in PropertyPools.h and PropertyPools.cpp.
//
// Under AddressSanitizer pooling is off and every pooled object is an
// ordinary heap block, so use-after-free and leaks stay visible.
#pragma once

#include <atomic>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define HPS_HOST_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HPS_HOST_POOLS 0
#endif
#endif
#ifndef HPS_HOST_POOLS
#define HPS_HOST_POOLS 1
#endif

namespace hpsvrml {
namespace host {

// A spin lock: each hold is a few instructions, far shorter than a sleep,
// and an uncontended one costs a single atomic exchange (a mutex costs two
// calls into the thread library per object).
class SpinHold {
public:
    explicit SpinHold(std::atomic<bool>& busy) : busy_(busy) {
        while (busy_.exchange(true, std::memory_order_acquire))
            while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    ~SpinHold() { busy_.store(false, std::memory_order_release); }
    SpinHold(const SpinHold&) = delete;
    SpinHold& operator=(const SpinHold&) = delete;

private:
    std::atomic<bool>& busy_;
};

} // namespace host
} // namespace hpsvrml
