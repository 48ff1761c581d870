// Support for the robustness suite: reading generated texts, the properties
// every read must have whatever its input, the same read cut into small
// blocks, deep chains built through the host API, and running a piece of work
// on a thread with a small stack (a tree walk that recurses once per level of
// depth overflows it, one with its own worklist does not).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "corpus/SceneCensus.h"

namespace hpsrobust {

// A file in the test's temporary directory, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& contents);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads `text` as a file (console output silenced).
hpscorpus::Outcome readText(const std::string& text);

// What every read must give: a scene, or no scene and exactly one syntax
// error record, the last one; every record of a known kind with a message.
// Empty when all holds, else what does not.
std::string checkOutcome(const hpscorpus::Outcome& o);

// The error records as "Kind@line[message]; ..." (messages cut at 40 bytes).
std::string describeRecords(const hpscorpus::Outcome& o);

// Reads `path` with the scanner asking its input for at most `block` bytes
// at a time, and with or without the hand-written list matcher; the knobs are
// put back afterwards.
hpscorpus::Outcome readInBlocks(const std::string& path, std::size_t block, bool listFastPath);

// Writes the scene and reads it back; the census of the second read.
// `records` receives the second read's records.
hpscorpus::Census writeAndReread(hpsSeparator* root, std::string* records = nullptr);

// A chain of `depth` separators under a new root, each the only child of the
// one above; the deepest is named `leafName`.
hpsSeparator* makeChain(int depth, const char* leafName);

// Runs `work` on a new thread whose stack holds `stackBytes`, and waits.
void runWithStack(std::size_t stackBytes, const std::function<void()>& work);

} // namespace hpsrobust
