// The list stream of ListThreads.h: chunks handed out to workers, checked and
// handed on in order by the reading thread.
#include "scanner/ListThreads.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "base/TokenCode.h"
#include "scanner/ListFastPath.h"
#include "scanner/ScannerState.h"

namespace hpsvrml {
namespace scan {

namespace {

void clearChunk(ListChunk& c) {
    c.start.clear();
    c.end.clear();
    c.gapNewlines.clear();
    c.innerNewlines.clear();
    c.value.clear();
    c.point.clear();
    c.hasPoint.clear();
    c.reachedBoundary = false;
    c.nextStart = nullptr;
    c.trailingNewlines = 0;
    c.failed = false;
}

// Matches the elements of `c` as the scanner's runs do (see matchRun in
// vrml.l), up to the first element that begins at its boundary or later.
template <ListKind kind>
void matchChunk(ListChunk& c, const char* limit) {
    clearChunk(c);
    int newlines = 0;
    c.lead = fastlist::leadingGap(c.from, newlines);
    const char* p = c.from;
    ListMatch m;
    bool hasPoint = false;
    double point[3] = {0, 0, 0};
    for (;;) {
        if (!matchRunElement<kind>(p, limit, m, hasPoint, point)) break;
        if (m.start >= c.boundary) {
            c.reachedBoundary = true;
            c.nextStart = m.start;
            c.trailingNewlines = m.gapNewlines;
            break;
        }
        const std::size_t endOffset = static_cast<std::size_t>(m.end - c.from);
        if (endOffset > std::numeric_limits<std::uint32_t>::max()) break; // the rules go on there
        c.start.push_back(static_cast<std::uint32_t>(m.start - c.from));
        c.end.push_back(static_cast<std::uint32_t>(endOffset));
        c.gapNewlines.push_back(m.gapNewlines);
        c.innerNewlines.push_back(m.tokenNewlines);
        if (kind == ListKind::Int32) c.value.push_back(m.intValue);
        if (kind == ListKind::Vec3) {
            c.hasPoint.push_back(hasPoint);
            c.point.insert(c.point.end(), point, point + 3);
        }
        p = m.end;
    }
    c.endPos = p;
}

} // namespace

void ListStream::convert(ListChunk& c) noexcept {
    const char* const limit = end_ + 2;
    try {
        switch (listType_) {
        case tok::TC_MFInt32: matchChunk<ListKind::Int32>(c, limit); break;
        case tok::TC_MFVec3f: matchChunk<ListKind::Vec3>(c, limit); break;
        case tok::TC_MFVec2f: matchChunk<ListKind::Vec2>(c, limit); break;
        case tok::TC_MFRotation: matchChunk<ListKind::Rotation>(c, limit); break;
        default: clearChunk(c); c.endPos = c.lead = c.from; break;
        }
    } catch (...) {
        c.failed = true;
    }
}

// A chunk should begin at a line's start: the lists of mesh files hold whole
// elements per line, so the guess is then nearly always right.  Without a
// newline near, the guess stands as it is.
const char* ListStream::splitAt(const char* guess) const {
    if (guess >= end_) return end_;
    const std::size_t reach = std::min<std::size_t>(chunkBytes_ / 2, static_cast<std::size_t>(end_ - guess));
    const void* newline = reach ? std::memchr(guess, '\n', reach) : nullptr;
    return newline ? static_cast<const char*>(newline) + 1 : guess;
}

void ListStream::dispatchNext() {
    if (nextFrom_ >= end_) return;
    ListChunk& c = slot(dispatched_);
    c.from = nextFrom_;
    const std::size_t left = static_cast<std::size_t>(end_ - nextFrom_);
    c.boundary = left <= chunkBytes_ ? end_ : splitAt(nextFrom_ + chunkBytes_);
    c.done = false;
    c.failed = false;
    nextFrom_ = c.boundary;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++dispatched_;
    }
    work_.notify_one();
}

bool ListStream::start(std::int32_t listType, const char* from, const char* end, unsigned threads,
                       std::size_t chunkBytes) {
    stop();
    if (threads < 2 || from >= end) return false;
    const unsigned workers = threads - 1;
    listType_ = listType;
    start_ = from;
    end_ = end;
    chunkBytes_ = std::max<std::size_t>(chunkBytes, 1);
    slotCount_ = 2 * static_cast<std::size_t>(workers) + 2;
    slots_.reset(new (std::nothrow) ListChunk[slotCount_]);
    if (!slots_) return false;
    dispatched_ = 0;
    taken_ = 0;
    stopping_ = false;
    nextFrom_ = from;
    current_ = 0;
    currentChecked_ = false;
    index_ = 0;
    cursor_ = from;
    for (std::size_t i = 0; i < slotCount_; ++i) dispatchNext();
    try {
        workers_.reserve(workers);
        for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
    } catch (...) {
        // No thread, or no room for one: as many as started, or none.
    }
    active_ = true;
    if (workers_.empty()) {
        stop();
        return false;
    }
    return true;
}

void ListStream::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || taken_ < dispatched_; });
        if (stopping_) return;
        ListChunk& c = slot(taken_++);
        lock.unlock();
        convert(c);
        lock.lock();
        c.done = true;
        done_.notify_all();
    }
}

void ListStream::stop() noexcept {
    if (!active_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) {
        try {
            if (t.joinable()) t.join();
        } catch (...) {
            // A thread that cannot be joined cannot be running this stream's work.
        }
    }
    workers_.clear();
    slots_.reset();
    slotCount_ = 0;
    active_ = false;
}

// The chunk now being handed on, matched and checked; null when the list's
// elements have ended.
ListChunk* ListStream::ready() {
    for (;;) {
        if (current_ >= dispatched_) return nullptr;
        ListChunk& c = slot(current_);
        if (!currentChecked_) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!c.done && taken_ == current_) {
                    // No worker has begun it: the reading thread matches it itself.
                    ++taken_;
                    lock.unlock();
                    convert(c);
                    lock.lock();
                    c.done = true;
                }
                done_.wait(lock, [&c] { return c.done; });
            }
            if (c.failed) {
                stop();
                throw std::bad_alloc();
            }
            if (current_ > 0) {
                // Its start was a guess: it holds only if the chunk before,
                // matched from a true position, met its next element where
                // this chunk met its first.
                if (c.lead != prevNext_) {
                    c.from = prevEnd_;
                    convert(c);
                    if (c.failed) {
                        stop();
                        throw std::bad_alloc();
                    }
                }
                if (c.size() > 0) {
                    c.gapNewlines[0] = prevTrailing_;
                } else {
                    c.endPos = prevEnd_;
                    c.trailingNewlines = prevTrailing_;
                }
            }
            currentChecked_ = true;
            index_ = 0;
        }
        if (index_ < c.size()) return &c;
        if (!c.reachedBoundary) return nullptr;
        advance();
    }
}

void ListStream::advance() {
    ListChunk& c = slot(current_);
    prevEnd_ = c.endPos;
    prevNext_ = c.nextStart;
    prevTrailing_ = c.trailingNewlines;
    ++current_;
    currentChecked_ = false;
    dispatchNext(); // into the slot just freed
}

std::size_t ListStream::fill(ElementRun& run, int line) {
    std::size_t n = 0;
    const bool ints = listType_ == tok::TC_MFInt32;
    const bool points = listType_ == tok::TC_MFVec3f;
    while (n < ElementRun::kCapacity) {
        const ListChunk* c = ready();
        if (!c) {
            stop();
            break;
        }
        const char* const base = c->from;
        for (; n < ElementRun::kCapacity && index_ < c->size(); ++n, ++index_) {
            const std::size_t i = index_;
            line += c->gapNewlines[i];
            run.text[n] = base + c->start[i];
            run.end[n] = base + c->end[i];
            run.line[n] = line;
            run.innerNewlines[n] = c->innerNewlines[i];
            line += c->innerNewlines[i];
            if (ints) run.value[n] = c->value[i];
            if (points) {
                run.hasPoint[n] = c->hasPoint[i] != 0;
                if (run.hasPoint[n]) std::memcpy(run.point[n], &c->point[3 * i], sizeof run.point[n]);
            }
            cursor_ = run.end[n];
        }
    }
    run.count = n;
    return n;
}

unsigned listThreadCount() {
    if (gState.singleThread) return 1;
    unsigned n = std::thread::hardware_concurrency();
    n = n == 0 ? 1 : std::min(n, 8u);
    if (const char* env = std::getenv("HPS_VRML_THREADS")) {
        char* endp = nullptr;
        const unsigned long cap = std::strtoul(env, &endp, 10);
        if (endp != env && *endp == '\0' && cap > 0 && cap < n) n = static_cast<unsigned>(cap);
    }
    return n;
}

} // namespace scan
} // namespace hpsvrml
