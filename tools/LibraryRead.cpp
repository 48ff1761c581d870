// Reading through the public API with the library's console lines kept
// apart from the program's results (see LibraryRead.h).
#include "LibraryRead.h"

#include "TextFormat.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace hpscli {

namespace {

// Runs library reads with the process's standard output and error pointed elsewhere, and puts the
// outcome into words. readScene wraps the library call in a LibraryConsole, which redirects the
// descriptors when built and restores them in finish. takeRecords then drains the library's error
// list, while failureReason looks at the latest record and at the options remembered from the last
// readScene, so it belongs after the read it explains and before the list is drained. The
// descriptors and the remembered options are process-wide, so reads must not overlap.
void flushAll() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace

LibraryConsole::LibraryConsole(LibraryLines mode) : mode_(mode) {
    // Results the program has already buffered must go out now, or they would later be written to
    // the redirected descriptor.
    flushAll();
    switch (mode_) {
    case LibraryLines::ToStderr:
        // A duplicate lets finish close target_ in every mode without closing the real standard
        // error.
        target_ = dup(STDERR_FILENO);
        break;
    case LibraryLines::Drop:
        target_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
        break;
    case LibraryLines::Capture: {
        std::FILE* tmp = std::tmpfile();
        if (tmp) {
            target_ = dup(fileno(tmp));
            std::fclose(tmp); // the descriptor keeps the unlinked file alive
        }
        break;
    }
    }
    if (target_ < 0) return; // nowhere to send them: leave the streams alone
    savedOut_ = dup(STDOUT_FILENO);
    // finish still closes target_ in this case, as it closes whatever was opened even when active_
    // is false.
    if (savedOut_ < 0) return;
    dup2(target_, STDOUT_FILENO);
    // In ToStderr mode standard error is already the destination, so only standard output is
    // moved.
    if (mode_ != LibraryLines::ToStderr) {
        savedErr_ = dup(STDERR_FILENO);
        if (savedErr_ >= 0) dup2(target_, STDERR_FILENO);
    }
    active_ = true;
}

LibraryConsole::~LibraryConsole() { finish(); }

// Can be called more than once: the first call clears active_ and the descriptors, so the
// destructor's later call does nothing more and returns an empty string.
std::string LibraryConsole::finish() {
    std::string captured;
    if (active_) {
        // This has to come before the descriptors are restored, so that text still buffered from
        // the read goes to the target.
        flushAll();
        dup2(savedOut_, STDOUT_FILENO);
        if (savedErr_ >= 0) dup2(savedErr_, STDERR_FILENO);
        // Duplicated descriptors share one file offset, which the writes have left at the end of
        // the file; without the rewind the read would return nothing.
        if (mode_ == LibraryLines::Capture && lseek(target_, 0, SEEK_SET) == 0) {
            char buf[8192];
            ssize_t n;
            while ((n = read(target_, buf, sizeof buf)) > 0) captured.append(buf, static_cast<std::size_t>(n));
        }
        active_ = false;
    }
    if (savedOut_ >= 0) close(savedOut_);
    if (savedErr_ >= 0) close(savedErr_);
    if (target_ >= 0) close(target_);
    savedOut_ = savedErr_ = target_ = -1;
    return captured;
}

namespace {

// The options of the latest read, for failureReason's hint.
unsigned gLastOptions = 0;

// The text of the file at `path` as the library reads it: gzip data
// uncompressed (zlib passes any other file through as it is).  As much as
// could be read when the file is damaged or cut short.
std::string textOf(const std::string& path) {
    std::string text;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[1 << 16];
    for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    gzclose(f);
    return text;
}

// True when the file at `path` defines `name` as a PROTO or EXTERNPROTO: a
// syntax error at that word is then an instance that the default read does
// not expand.
bool definesProto(const std::string& path, const char* name) {
    const std::string text = textOf(path);
    const std::string word = std::string("PROTO ") + name;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        if (after == text.size() || std::strchr(" \t\r\n[", text[after])) return true;
    }
    return false;
}

} // namespace

ReadResult readScene(const std::string& path, LibraryLines mode, unsigned options) {
    gLastOptions = options;
    ReadResult result;
    LibraryConsole console(mode);
    // The clock runs only around the library call, leaving out the redirection and the reading
    // back of captured lines.
    auto start = std::chrono::steady_clock::now();
    result.scene.reset(hpsReadVRMLFileWithOptions(path.c_str(), options));
    auto stop = std::chrono::steady_clock::now();
    result.libraryLines = console.finish();
    result.seconds = std::chrono::duration<double>(stop - start).count();
    return result;
}

std::vector<Record> takeRecords() {
    std::vector<Record> records;
    records.reserve(static_cast<std::size_t>(hpsVRMLGetNumErrors()));
    while (hpsVRMLGetNumErrors() > 0) {
        hpsVRMLError e = hpsVRMLPopEarliestError();
        Record r;
        r.kind = e.GetError();
        r.line = e.GetLine();
        // A std::string must not be assigned a null pointer, so a record without a message keeps
        // the empty string.
        if (e.GetMSG()) r.message = e.GetMSG();
        records.push_back(std::move(r));
    }
    return records;
}

std::string reportLine(const Record& r) {
    std::string s = hpsVRMLGetErrorTypeName(r.kind);
    s += ':';
    s += printable(r.message.c_str(), 200);
    s += " on line ";
    s += std::to_string(r.line);
    return s;
}

std::string failureReason(const std::string& path) {
    hpsVRMLError latest = hpsVRMLGetLatestError();
    if (latest.GetError() == hps_VET_SyntaxError) {
        std::string s = "syntax error on line " + std::to_string(latest.GetLine());
        const char* msg = latest.GetMSG();
        if (msg && *msg) {
            s += " at \"";
            s += printable(msg, 60);
            s += '"';
        } else {
            s += " at the end of the input";
        }
        if (!(gLastOptions & hps_VRO_Protos) && msg && *msg && definesProto(path, msg))
            s += "\n  hint: \"" + printable(msg, 60) + "\" is a PROTO instance; -x expands it and turns on the "
                 "other extended reads (--protos: expansion only)";
        return s;
    }
    if (latest.GetError() == hps_VET_NoFile) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
        if (S_ISDIR(st.st_mode)) return "is a directory";
        if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
        return "cannot be opened";
    }
    return "could not be read";
}

void releaseReader() {
    // finish is not called here; the destructor restores the streams, and whatever the call prints
    // is dropped.
    LibraryConsole console(LibraryLines::Drop);
    hpsReadVRMLFile(nullptr);
}

} // namespace hpscli
