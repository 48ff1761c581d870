// The subcommands of hpsvrml and what they share.
#pragma once

#include "LibraryRead.h"

#include <functional>
#include <string>
#include <vector>

namespace hpscli {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // a file could not be read, had a syntax error, or could not be written
constexpr int kExitUsage = 2;

struct Options {
    bool quiet = false;         // drop the library's console lines
    bool progress = true;       // check: progress on a terminal
    std::string errorsReport;   // check: where to write the last read's error report
    int width = 800, height = 600; // render: picture size in pixels
    unsigned readOptions = 0;   // hpsVRMLReadOption bits (ReadFlags.h)
    std::string fileRoot;       // --root: where Inline and EXTERNPROTO files must lie
    bool verbose = false;       // every console line of the library, not a summary
    bool json = false;          // show, check: one JSON document
    bool mesh = false;          // check: a table of the meshes' soundness
    bool strict = false;        // check: fail when a mesh is not closed, oriented and clean
    int jobs = 0;               // worker processes for a batch; 0: one per core
    int timeout = 0;            // seconds a file's worker may take; 0: no limit
    std::vector<std::string> args; // operands after the subcommand
};

LibraryLines libraryLines(const Options& o);

int runShow(const Options& o);
int runConvert(const Options& o);
int runCheck(const Options& o);
int runRender(const Options& o);

// Reads the operands (directories searched) in worker processes and prints
// check's lines or, with --json, one document; `command` is "check" or "show".
int runReports(const Options& o, const std::string& command);

// A command that reads `path` in this process: `work` itself, or with
// --timeout, `work` in a worker process of its own, ended when it runs out of
// time ("PATH: timed out after N s" on standard error, status 1).
int runReading(const Options& o, const std::string& path, const std::function<int()>& work);

// "hpsvrml: " + text + "\n" on standard error.
void complain(const std::string& text);

// Reports the records of a read on standard error, each prefixed with the
// file name, the first `limit` of them and then how many more there were.
void complainRecords(const std::string& path, const std::vector<Record>& records, std::size_t limit = 20);

// Writes `text` to standard output; false when that fails (a closed pipe).
bool emit(const std::string& text);

} // namespace hpscli
