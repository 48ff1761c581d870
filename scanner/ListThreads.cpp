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
    c.count = 0;
    c.endLine = 0;
    c.reachedBoundary = false;
    c.nextStart = nullptr;
    c.trailingNewlines = 0;
    c.failed = false;
}

// Room for every element that can begin in [from, boundary): each takes a
// character at least.  (A chunk matched again from where the one before
// ended may begin past its boundary: an element of that one covered it.)
// Memory running out throws.
template <ListKind kind>
void makeRoom(ListChunk& c) {
    const std::size_t need = c.boundary > c.from ? static_cast<std::size_t>(c.boundary - c.from) + 1 : 1;
    if (need <= c.capacity) return;
    c.capacity = 0;
    c.text.reset(new const char*[need]);
    c.end.reset(new const char*[need]);
    c.line.reset(new int[need]);
    c.inner.reset(new int[need]);
    if (kind == ListKind::Int32) c.value.reset(new int[need]);
    if (kind == ListKind::Vec3) {
        c.point.reset(new double[need][3]);
        c.hasPoint.reset(new bool[need]);
    }
    c.capacity = need;
}

// Matches the elements of `c` as the scanner's runs do (see matchRun in
// vrml.l), up to the first element that begins at its boundary or later.
template <ListKind kind>
void matchChunk(ListChunk& c, const char* limit) {
    clearChunk(c);
    makeRoom<kind>(c);
    int newlines = 0;
    c.lead = fastlist::leadingGap(c.from, newlines);
    const char* p = c.from;
    ListMatch m;
    bool hasPoint = false;
    double point[3] = {0, 0, 0};
    int line = 0;
    std::size_t n = 0;
    for (;;) {
        if (!matchRunElement<kind>(p, limit, m, hasPoint, point)) break;
        if (m.start >= c.boundary) {
            c.reachedBoundary = true;
            c.nextStart = m.start;
            c.trailingNewlines = m.gapNewlines;
            break;
        }
        line += m.gapNewlines;
        c.text[n] = m.start;
        c.end[n] = m.end;
        c.line[n] = line;
        c.inner[n] = m.tokenNewlines;
        line += m.tokenNewlines;
        if (kind == ListKind::Int32) c.value[n] = m.intValue;
        if (kind == ListKind::Vec3) {
            c.hasPoint[n] = hasPoint;
            if (hasPoint) std::memcpy(c.point[n], point, sizeof point);
        }
        ++n;
        p = m.end;
    }
    c.count = n;
    c.endPos = p;
    c.endLine = line;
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
        default:
            clearChunk(c);
            c.endPos = c.lead = c.from;
            break;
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

bool ListStream::start(std::int32_t listType, const char* from, int line, const char* end,
                       unsigned threads, std::size_t chunkBytes) {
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
    lineOffset_ = line;
    prevEndLine_ = line;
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
                    // No worker has begun it (none may be running yet, or
                    // they are all busy, or not given a core): the reading
                    // thread matches it itself rather than wait.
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
            }
            if (c.count > 0) {
                lineOffset_ = current_ == 0 ? prevEndLine_ : prevEndLine_ + prevTrailing_ - c.line[0];
            } else if (current_ > 0) {
                c.endPos = prevEnd_;
                c.trailingNewlines = prevTrailing_;
            }
            currentChecked_ = true;
            index_ = 0;
        }
        if (index_ < c.count) return &c;
        if (!c.reachedBoundary) return nullptr;
        advance();
    }
}

void ListStream::advance() {
    ListChunk& c = slot(current_);
    prevEnd_ = c.endPos;
    prevNext_ = c.nextStart;
    prevTrailing_ = c.trailingNewlines;
    if (c.count > 0) prevEndLine_ = lineOffset_ + c.endLine;
    ++current_;
    currentChecked_ = false;
    dispatchNext(); // into the slot just freed
}

std::size_t ListStream::fill(ElementRun& run) {
    std::size_t n = 0;
    const bool ints = listType_ == tok::TC_MFInt32;
    const bool points = listType_ == tok::TC_MFVec3f;
    ElementRun::Elements& own = run.own;
    while (n < ElementRun::kCapacity) {
        const ListChunk* c = ready();
        if (!c) {
            stop();
            break;
        }
        if (n == 0 && c->count - index_ >= ElementRun::kCapacity) {
            // A whole run inside this chunk: the run points at it, which
            // stays as it is until the next fill (or stop).
            const std::size_t i = index_;
            run.viewOf(c->text.get() + i, c->value ? c->value.get() + i : nullptr,
                       c->hasPoint ? c->hasPoint.get() + i : nullptr, c->point ? c->point.get() + i : nullptr,
                       c->line.get() + i, lineOffset_, c->end.get() + i, c->inner.get() + i);
            index_ += ElementRun::kCapacity;
            cursor_ = c->end[index_ - 1];
            run.count = ElementRun::kCapacity;
            return run.count;
        }
        const std::size_t k = std::min(ElementRun::kCapacity - n, c->count - index_);
        const std::size_t i = index_;
        std::memcpy(own.text + n, &c->text[i], k * sizeof own.text[0]);
        std::memcpy(own.end + n, &c->end[i], k * sizeof own.end[0]);
        std::memcpy(own.innerNewlines + n, &c->inner[i], k * sizeof own.innerNewlines[0]);
        for (std::size_t t = 0; t < k; ++t) own.line[n + t] = lineOffset_ + c->line[i + t];
        if (ints) std::memcpy(own.value + n, &c->value[i], k * sizeof own.value[0]);
        if (points) {
            std::memcpy(own.hasPoint + n, &c->hasPoint[i], k * sizeof own.hasPoint[0]);
            std::memcpy(own.point[n], c->point[i], k * sizeof own.point[0]);
        }
        n += k;
        index_ += k;
        cursor_ = own.end[n - 1];
    }
    run.count = n;
    return n;
}

unsigned listThreadCount() {
    if (gState.singleThread) return 1;
    unsigned n = std::thread::hardware_concurrency();
    n = n == 0 ? 1 : std::min(n, 8u);
    if (gState.listSplitBytes && n < 2) n = 2; // forced splits need a worker, even on one core
    if (const char* env = std::getenv("HPS_VRML_THREADS")) {
        char* endp = nullptr;
        const unsigned long cap = std::strtoul(env, &endp, 10);
        if (endp != env && *endp == '\0' && cap > 0 && cap < n) n = static_cast<unsigned>(cap);
    }
    return n;
}

} // namespace scan
} // namespace hpsvrml
