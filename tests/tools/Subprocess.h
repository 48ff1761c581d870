// Running the hpsvrml program as a child process in tests.
#pragma once

#include <string>
#include <vector>

namespace hpstest {

struct RunResult {
    int status = -1; // exit status, or 128 + signal number
    std::string out; // standard output
    std::string err; // standard error
};

// Runs `program` with `args`, standard input from /dev/null.  With
// `stderrOnTerminal`, the child's standard error is a pseudo-terminal whose
// output ends up in `err` (for what a program does only on terminals).
RunResult run(const std::string& program, const std::vector<std::string>& args,
              bool stderrOnTerminal = false);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

} // namespace hpstest
