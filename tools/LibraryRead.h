// Reading a file through the library, with its console lines kept apart.
//
// During a read the library prints warnings on standard output and standard
// error and echoes stray high bytes to standard output.  The program's own
// standard output carries results only, so for the length of a read the
// process's file descriptors are pointed elsewhere: the library's lines go
// to standard error (the default), nowhere (--quiet), or into a temporary
// file that is replayed afterwards (while a progress line is on the
// terminal, so the two do not garble each other).
#pragma once

#include <hpsVRML.h>

#include <memory>
#include <string>
#include <vector>

namespace hpscli {

enum class LibraryLines { ToStderr, Drop, Capture };

// While alive, the library's console lines go where `mode` says.  Both C
// stdio and the C++ streams are flushed on the way in and on the way out,
// so nothing buffered during the read reaches the real standard output.
class LibraryConsole {
public:
    explicit LibraryConsole(LibraryLines mode);
    LibraryConsole(const LibraryConsole&) = delete;
    LibraryConsole& operator=(const LibraryConsole&) = delete;
    ~LibraryConsole();

    // Puts the descriptors back; in Capture mode returns what was printed.
    std::string finish();

private:
    LibraryLines mode_;
    int savedOut_ = -1;
    int savedErr_ = -1;
    int target_ = -1;
    bool active_ = false;
};

// One error record, copied out of the library's list.
struct Record {
    hpsVRMLErrorType kind = hps_VET_None;
    int line = -1;
    std::string message;
};

struct ReadResult {
    std::unique_ptr<hpsSeparator> scene; // null when the read failed
    double seconds = 0.0;                // time spent in hpsReadVRMLFile
    std::string libraryLines;            // Capture mode only
};

// Reads `path` with the read options `options` (hpsVRMLReadOption bits).
// The library's error list then holds the records of this read.
ReadResult readScene(const std::string& path, LibraryLines mode, unsigned options = 0);

// Empties the library's error list into a vector, earliest first.
std::vector<Record> takeRecords();

// A record as the library's error report writes it: "Kind:message on line N".
std::string reportLine(const Record& r);

// Why a read returned no scene, in a few words ("syntax error on line 3 at
// \"}\"", "No such file or directory"), from the latest record and the file.
std::string failureReason(const std::string& path);

// Releases what the library keeps between reads.
void releaseReader();

} // namespace hpscli
