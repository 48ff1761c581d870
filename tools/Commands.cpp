// What the subcommands share.
#include "Commands.h"

#include "TextFormat.h"

#include <cstdio>

namespace hpscli {

// Maps the options to the library's console mode and sends the tools' text to the two standard
// streams. Messages go to stderr and are flushed at once; results go to stdout unflushed, so a
// caller flushes when their order matters.
LibraryLines libraryLines(const Options& o) { return o.quiet ? LibraryLines::Drop : LibraryLines::ToStderr; }

void complain(const std::string& text) {
    std::string line = "hpsvrml: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void complainRecords(const std::string& path, const std::vector<Record>& records, std::size_t limit) {
    const std::string name = printable(path.c_str(), 4096);
    std::size_t shown = 0;
    for (const Record& rec : records) {
        // Tested before printing, so exactly `limit` records give no closing line; 25 records with
        // a limit of 20 print twenty, then "5 more records".
        if (shown == limit) {
            complain(name + ": " + std::to_string(records.size() - shown) + " more records");
            return;
        }
        complain(name + ": " + reportLine(rec));
        ++shown;
    }
}

bool emit(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

} // namespace hpscli
