// Child processes and temporary files for the program's tests.
#include "Subprocess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with posix_spawn, waits for it and returns its exit status and both output
// streams as strings. Standard output, and standard error unless a terminal is asked for, go into
// files in a TempDir that lives as long as the call to run, so no reader has to keep up with the
// child. With a terminal, the parent drains the pseudo-terminal first, then waits, and reads the
// files only after the wait. The TempDir's destructor removes its tree, also when run throws.
extern char** environ;

namespace hpstest {

namespace {

std::string readAll(int fd) {
    std::string s;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            s.append(buf, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break; // end of file, or EIO once a terminal's other side is gone
        }
    }
    return s;
}

// Callback for nftw. std::remove takes both files and empty directories; a non-zero result ends
// the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

} // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args, bool stderrOnTerminal) {
    TempDir dir;
    const std::string outPath = dir.file("stdout"), errPath = dir.file("stderr");

    int master = -1, slave = -1;
    if (stderrOnTerminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0) throw std::runtime_error("no pseudo-terminal");
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (stderrOnTerminal) {
        posix_spawn_file_actions_adddup2(&actions, slave, 2);
        posix_spawn_file_actions_addclose(&actions, master);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));

    RunResult r;
    if (stderrOnTerminal) {
        // While the parent holds its own slave descriptor the terminal has no end of output, and
        // readAll would block for good.
        close(slave);
        // Must come before waitpid: a child that fills the terminal's buffer blocks until someone
        // reads, and would never exit.
        r.err = readAll(master); // until the child and its descendants let go
        close(master);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 11 gives 128 + 11 = 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outPath);
    if (!stderrOnTerminal) r.err = readFile(errPath);
    return r;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hpsvrml-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable buffer that ends in a NUL.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

// FTW_DEPTH visits a directory's contents before the directory, which must be empty to be removed;
// FTW_PHYS removes symbolic links without following them.
TempDir::~TempDir() { nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

// Gives "" for a file that cannot be opened, the same as for an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace hpstest
