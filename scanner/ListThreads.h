// A long number list converted ahead of the parse on several threads.
//
// When the whole input lies in memory (a mapped file), the text of a list
// that goes on for megabytes can be matched in pieces at once.  The text
// ahead of the scanner is cut into chunks; a worker matches the elements of
// each, from its start up to the first element that begins beyond its end,
// exactly as the scanner's runs match them (matchRunElement), and stops at
// the first element the fast path does not take ("]" among them).  A chunk's
// start is only a guess (after a newline where one is near): it counts only
// if the chunk before it, matched from a true position, finds its next
// element exactly where this chunk found its first.  A guess that fails (a
// cut inside a number, a group or a comment) is matched again, on the
// reading thread, from where the chunk before ended; so the elements handed
// on, their lines and values, are always those the serial scan gives, and the
// scan of the list ends where it would end, at the same element, which the
// rules then match (and report) as in any read.
//
// Runs are handed on in the batches the scanner's own runs would have
// (ElementRun::kCapacity elements from wherever the scanner stands).  Only a
// few chunks are matched ahead of the reading thread, so the values waiting
// cost bounded memory.  While workers run, nobody writes to the text (the
// scanner terminates its tokens lazily, see tokenText), and the stream is
// stopped, its workers joined, before the scanner does anything else.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/ElementRun.h"

namespace hpsvrml {
namespace scan {

// The elements one chunk matched, and where it ended.  The arrays are laid
// out as the run's, so that a run inside one chunk points into them and a
// run across two is copied from them.
struct ListChunk {
    // Set when the chunk is handed out.
    const char* from = nullptr;
    const char* boundary = nullptr; // elements that begin here or later are the next chunk's
    std::size_t count = 0;
    std::size_t capacity = 0;
    // Per element: its text, the newlines from `from` to its start and
    // inside it, its value (MFInt32) or point (MFVec3f in the exporters'
    // layout, hasPoint).
    std::unique_ptr<const char*[]> text, end;
    std::unique_ptr<int[]> line, inner;
    std::unique_ptr<int[]> value;
    std::unique_ptr<double[][3]> point;
    std::unique_ptr<bool[]> hasPoint;
    // Where its first element begins when the gap at `from` is skipped.
    const char* lead = nullptr;
    // One past its last element (`from` when it has none), and the newlines
    // from `from` to there.
    const char* endPos = nullptr;
    int endLine = 0;
    // True when an element beginning at or after `boundary` was matched: it
    // begins at nextStart, trailingNewlines after endPos.  False when the
    // chunk stopped at an element the fast path does not take.
    bool reachedBoundary = false;
    const char* nextStart = nullptr;
    int trailingNewlines = 0;
    bool failed = false; // memory ran out in the worker
    bool done = false;
};

class ListStream {
public:
    ListStream() = default;
    ListStream(const ListStream&) = delete;
    ListStream& operator=(const ListStream&) = delete;
    ~ListStream() { stop(); }

    // Starts matching the list of `listType` from `from`, where the scanner
    // stands, up to the text's end `end` (two NULs follow it) with
    // `threads` threads in all (the reading thread one of them), in chunks
    // of `chunkBytes`; `from` is on line `line`.  False, and nothing
    // started, when no worker could be started.
    bool start(std::int32_t listType, const char* from, int line, const char* end, unsigned threads,
               std::size_t chunkBytes);
    bool active() const { return active_; }
    // One past the last element handed on: where the scanner stands when it
    // has taken them all.
    const char* cursor() const { return cursor_; }
    // Fills `run` (listType and limit already set, pointing at its own
    // elements) with up to its capacity of the next elements; returns how
    // many.  A run that lies wholly inside one chunk points at the chunk's
    // elements instead, which stay as they are until the next fill or stop.
    // Stops the stream when its list has ended.  Throws std::bad_alloc (the
    // stream stopped) when memory ran out in a worker.
    std::size_t fill(ElementRun& run);
    // Joins the workers and drops what they matched.
    void stop() noexcept;

private:
    ListChunk& slot(std::size_t chunk) { return slots_[chunk % slotCount_]; }
    void dispatchNext();
    ListChunk* ready();
    void advance();
    void work();
    void convert(ListChunk& chunk) noexcept;
    const char* splitAt(const char* guess) const;

    std::int32_t listType_ = 0;
    const char* start_ = nullptr;
    const char* end_ = nullptr;
    std::size_t chunkBytes_ = 0;
    std::unique_ptr<ListChunk[]> slots_;
    std::size_t slotCount_ = 0;
    std::vector<std::thread> workers_;
    bool active_ = false;

    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::size_t dispatched_ = 0; // chunks handed out
    std::size_t taken_ = 0;      // chunks a thread has begun
    bool stopping_ = false;

    // The reading thread's own.
    const char* nextFrom_ = nullptr; // start of the next chunk to hand out
    std::size_t current_ = 0;        // chunk being handed on
    bool currentChecked_ = false;
    std::size_t index_ = 0; // its next element
    int lineOffset_ = 0;    // its lines are this plus each element's own
    const char* cursor_ = nullptr;
    // The end of the chunk before the current one, as its elements saw it,
    // and the line there (at first: where the stream starts).
    const char* prevEnd_ = nullptr;
    const char* prevNext_ = nullptr;
    int prevTrailing_ = 0;
    int prevEndLine_ = 0;
};

// Threads a read may use for its lists: 1 with hps_VRO_SingleThread, else
// HPS_VRML_THREADS when it is a positive number, capped at min(cores, 8).
unsigned listThreadCount();

} // namespace scan
} // namespace hpsvrml
