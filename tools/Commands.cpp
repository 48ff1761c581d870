// What the subcommands share, and the convert subcommand.
#include "Commands.h"

#include "TextFormat.h"

#include <cstdio>

namespace hpscli {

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

int runConvert(const Options& o) {
    const std::string& in = o.args[0];
    const std::string& out = o.args[1];
    ReadResult r = readScene(in, libraryLines(o), o.readOptions);
    if (!r.scene) {
        complain(printable(in.c_str(), 4096) + ": " + failureReason(in));
        return kExitFailed;
    }
    // The read's problems are worth knowing but are not the result.
    complainRecords(in, takeRecords());

    int written;
    {
        LibraryConsole console(libraryLines(o));
        written = hpsWriteBogusVRMLFile(out.c_str(), r.scene.get());
    }
    if (!written) {
        complain(printable(out.c_str(), 4096) + ": could not be written");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace hpscli
