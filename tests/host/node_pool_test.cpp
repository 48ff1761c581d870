// Where nodes live: the node classes' own allocation functions, which serve
// the library's node sizes from pooled blocks.  What an application sees
// must not change: every form of new and delete works for the library's
// classes and for classes derived from them (larger, over-aligned, with a
// constructor that throws), from any thread.  In a pooled build a scene of
// many nodes takes no heap block per node and reuses the slots of a deleted
// one; under AddressSanitizer pooling is off and every node is a heap block.
#include <hpsHAPTOS.h>

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr bool kPooledNodes = hostcount::kHostPools;

// The shapes-file pattern: a separator per shape, the shape its only child.
hpsSeparator* buildShapes(int count) {
    auto* root = new hpsSeparator;
    for (int i = 0; i < count; ++i) {
        auto* sep = new (std::nothrow) hpsSeparator;
        sep->setPosition(hpsPoint(i, 0, 0));
        sep->setRotate(hpsVector(0, 1, 0), 0.25 * i);
        hpsShape* shape = nullptr;
        switch (i % 4) {
        case 0: shape = new (std::nothrow) hpsCube; break;
        case 1: shape = new (std::nothrow) hpsSphere; break;
        case 2: shape = new (std::nothrow) hpsCone; break;
        default: shape = new (std::nothrow) hpsCylinder; break;
        }
        sep->addChild(shape);
        root->addChild(sep);
    }
    return root;
}

TEST(NodePool, ASceneTakesNoHeapBlockPerNodeAndReusesItsSlots) {
    constexpr int kShapes = 20000;
    hostcount::reset();
    hpsSeparator* scene = buildShapes(kShapes);
    const std::size_t first = hostcount::totals().allocations;
    ASSERT_EQ(scene->getNumChildren(), kShapes);
    EXPECT_EQ(scene->getChild(kShapes - 1)->getPosition(), hpsPoint(kShapes - 1, 0, 0));
    delete scene;
    if (!kPooledNodes) {
        EXPECT_GE(first, 2u * kShapes); // every node a heap block of its own
        return;
    }
    // The pool's blocks and the root's list of children: a few dozen.
    EXPECT_LT(first, 100u);
    hostcount::reset();
    scene = buildShapes(kShapes);
    // The same scene again fits in the slots the first one gave back: only
    // the root's list is new.
    EXPECT_LT(hostcount::totals().allocations, 30u);
    delete scene;
}

// Classes derived by an application.
struct LargeNode : hpsSphere {
    char payload[1024] = {};
};

struct alignas(64) AlignedNode : hpsCube {
    double lane[8] = {};
};

struct ThrowingNode : hpsCone {
    explicit ThrowingNode(bool fail) {
        if (fail) throw std::runtime_error("no");
    }
};

struct alignas(64) AlignedNodeThatThrows : hpsCube {
    AlignedNodeThatThrows() { throw std::runtime_error("no"); }
};

TEST(NodePool, DerivedClassesOfAnySizeAndAlignment) {
    std::vector<std::unique_ptr<hpsNode>> nodes;
    for (int i = 0; i < 100; ++i) {
        auto* large = new LargeNode;
        large->payload[1023] = 7;
        nodes.emplace_back(large);
        auto* aligned = new AlignedNode;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
        nodes.emplace_back(aligned);
        auto* alignedQuiet = new (std::nothrow) AlignedNode;
        ASSERT_NE(alignedQuiet, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(alignedQuiet) % 64, 0u);
        nodes.emplace_back(alignedQuiet);
        nodes.emplace_back(new ThrowingNode(false));
    }
    // Slots of 16-byte multiples keep the alignment operator new promises.
    for (int i = 0; i < 100; ++i) {
        auto* sphere = new hpsSphere; // a multiple of 16 on 64-bit targets
        if (sizeof(hpsSphere) % 16 == 0) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sphere) % 16, 0u);
        }
        nodes.emplace_back(sphere);
    }
    for (auto& n : nodes) {
        if (auto* large = dynamic_cast<LargeNode*>(n.get())) {
            EXPECT_EQ(large->payload[1023], 7);
        }
    }
}

TEST(NodePool, AConstructorThatThrowsGivesItsMemoryBack) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_THROW((void)new ThrowingNode(true), std::runtime_error);
        EXPECT_THROW((void)new (std::nothrow) ThrowingNode(true), std::runtime_error);
        EXPECT_THROW((void)new (std::nothrow) AlignedNodeThatThrows(), std::runtime_error);
    }
    if (!kPooledNodes) return; // the sanitizer's leak check covers the heap path
    // The slot of the last failed construction is the next one handed out.
    void* failedAt = nullptr;
    try {
        auto* probe = new (std::nothrow) ThrowingNode(false);
        failedAt = probe;
        delete probe;
        (void)new (std::nothrow) ThrowingNode(true);
    } catch (const std::runtime_error&) {
    }
    auto* next = new ThrowingNode(false);
    EXPECT_EQ(static_cast<void*>(next), failedAt);
    delete next;
}

TEST(NodePool, NodesMadeAndDeletedOnSeveralThreads) {
    constexpr int kThreads = 6, kNodes = 20000;
    // Each thread builds a scene; the next thread deletes it, so slots move
    // between threads.
    std::vector<hpsSeparator*> scenes(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &scenes] {
            scenes[t] = buildShapes(kNodes / 2);
            auto* transient = new hpsSeparator;
            for (int i = 0; i < kNodes; ++i) transient->addChild(new hpsSphere);
            delete transient;
        });
    for (auto& th : threads) th.join();
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &scenes] {
            hpsSeparator* scene = scenes[(t + 1) % kThreads];
            int intact = 0;
            for (int i = 0; i < scene->getNumChildren(); ++i) {
                hpsTransform* sep = scene->getChild(i);
                if (sep->getPosition() == hpsPoint(i, 0, 0) && sep->getParent() == scene) ++intact;
            }
            EXPECT_EQ(intact, kNodes / 2);
            delete scene;
        });
    for (auto& th : threads) th.join();
}

} // namespace
