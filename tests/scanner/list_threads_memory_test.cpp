// Memory that runs out on a list thread ends the read as running out of
// memory anywhere does: no scene, the "out of memory" syntax error as the
// last record, nothing leaked, no thread left behind.  An executable of its
// own, since its global operator new fails on request.
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <hpsVRML.h>

#include "builder/SceneSummary.h"
#include "scanner/ScannerTesting.h"

namespace {
// Armed: every allocation made on a thread other than the one that armed it
// fails.  The list threads are the only other threads of a read.
std::atomic<bool> gFailOthers{false};
std::thread::id gReader;
std::atomic<std::size_t> gFailed{0};

void* allocate(std::size_t size) {
    if (gFailOthers.load(std::memory_order_relaxed) && std::this_thread::get_id() != gReader) {
        ++gFailed;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string longList(int faces) {
    std::string s = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                    " coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n coordIndex [\n";
    for (int f = 0; f < faces; ++f) s += "0, 1, 2, -1,\n";
    return s + "] } }\n";
}

TEST(ListThreadsMemory, AWorkerOutOfMemoryEndsTheRead) {
    const std::string vrml = longList(2000);
    hpsvrml::setScannerListSplit(64);
    gReader = std::this_thread::get_id();
    // On a loaded machine the reading thread may match every chunk itself
    // before a list thread gets to allocate: then the read is whole, and it
    // is tried again, up to a few times, until a list thread has failed.
    hpsbuildertest::ReadResult r;
    for (int attempt = 0; attempt < 20 && gFailed.load() == 0; ++attempt) {
        gFailOthers = true;
        r = hpsbuildertest::readText(vrml);
        gFailOthers = false;
    }
    hpsvrml::setScannerListSplit(0);
    EXPECT_GT(gFailed.load(), 0u) << "no worker allocated";
    EXPECT_EQ(r.summary, "null");
    // One record; its line is where the reading thread met the chunk that
    // failed, which depends on which thread matched which chunk.
    EXPECT_EQ(r.errors.rfind("SyntaxError@", 0), 0u) << r.errors;
    const std::string ending = ":out of memory";
    ASSERT_GT(r.errors.size(), ending.size());
    EXPECT_EQ(r.errors.substr(r.errors.size() - ending.size()), ending) << r.errors;
    EXPECT_EQ(r.errors.find(';'), std::string::npos) << r.errors;

    // The next read is whole again.
    const hpsbuildertest::ReadResult again = hpsbuildertest::readText(vrml);
    EXPECT_EQ(again.summary, "Sep[Mesh(v3 t2000)]");
    EXPECT_EQ(again.errors, "");
}

} // namespace
