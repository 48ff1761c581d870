// Forked workers, one per file (see BatchRunner.h).
#include "BatchRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hpscli {

namespace {

// Forks one child per item and gathers what each child writes to its own pipe. The parent keeps up
// to the allowed number of children running, polls their pipes and appends whatever arrives to the
// matching entry. End of file on a pipe leads to reaping the child, whose exit status decides
// between payload and failure. Outcomes wait in a slot per index until all earlier ones have been
// delivered, so the callback runs only in the parent and in index order.
struct Worker {
    std::size_t index;
    pid_t pid;
    int fd;
    std::string received;
};

bool writeAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = write(fd, data.data() + sent, data.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Runs only in the forked child and must not return, or the child would carry on with the parent's
// loop. The catch-all keeps exceptions from unwinding there too. Status 3 means the result could
// not be written, 4 that something was thrown.
[[noreturn]] void beWorker(int fd, std::size_t index, const std::function<std::string(std::size_t)>& work) {
    int status = 0;
    try {
        if (!writeAll(fd, work(index))) status = 3;
    } catch (...) {
        status = 4;
    }
    close(fd);
    std::fflush(nullptr);
    // Skips the exit handlers and static destructors copied from the parent, which is why stdio is
    // flushed by hand first.
    _exit(status);
}

std::string howItEnded(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        return "the worker reading it was killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
    }
    if (WIFEXITED(status)) return "the worker reading it exited with status " + std::to_string(WEXITSTATUS(status));
    return "the worker reading it stopped";
}

class ProgressLine {
public:
    ProgressLine(bool on, std::size_t total) : on_(on), total_(total), start_(std::chrono::steady_clock::now()) {}
    void show(std::size_t finished) {
        if (!on_) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        char line[96];
        // Returns to column 0 and erases the old text, so a shorter line leaves no remains; 30
        // files after 2 seconds show as 15 files/s.
        std::snprintf(line, sizeof line, "\r\033[K[%zu/%zu] %.0f files/s", finished, total_,
                      seconds > 0 ? static_cast<double>(finished) / seconds : 0.0);
        std::fputs(line, stderr);
        std::fflush(stderr);
    }
    void clear() {
        if (!on_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    bool on_;
    std::size_t total_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace

int coreCount() {
    cpu_set_t set;
    // Counts the CPUs in the affinity mask, so a process pinned to 2 of 8 gets 2. The fallback may
    // report 0, hence the floor of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void runBatch(std::size_t count, int jobs, const std::function<std::string(std::size_t)>& work,
              const std::function<void(std::size_t, const WorkerResult&)>& done, BatchProgress progress) {
    if (jobs < 1) jobs = 1;
    std::vector<std::optional<WorkerResult>> results(count);
    std::vector<Worker> running;
    std::size_t next = 0, handed = 0, finished = 0, shown = 0;
    ProgressLine line(progress.on, count);

    auto start = [&](std::size_t index) {
        int fds[2];
        std::fflush(nullptr); // nothing buffered may be written twice
        if (pipe(fds) != 0) {
            results[index] = WorkerResult{false, {}, std::string("no pipe for a worker: ") + std::strerror(errno)};
            ++finished;
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Drops the inherited read ends of the other workers' pipes, so that only the parent
            // holds them.
            for (const Worker& w : running) close(w.fd);
            beWorker(fds[1], index, work);
        }
        // While the parent held this write end, read would never report end of file and the worker
        // would never count as done.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            results[index] = WorkerResult{false, {}, std::string("no worker could be started: ") + std::strerror(errno)};
            ++finished;
            return;
        }
        running.push_back({index, pid, fds[0], {}});
    };

    auto finish = [&](std::size_t at) {
        Worker w = std::move(running[at]);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(at));
        close(w.fd);
        int status = 0;
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        WorkerResult r;
        // Bytes received from a worker that ended any other way are dropped, since they may be
        // incomplete.
        r.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r.finished) r.payload = std::move(w.received);
        else r.failure = howItEnded(status);
        results[w.index] = std::move(r);
        ++finished;
    };

    while (handed < count) {
        while (next < count && running.size() < static_cast<std::size_t>(jobs)) start(next++);
        if (!running.empty()) {
            std::vector<pollfd> polls;
            for (const Worker& w : running) polls.push_back({w.fd, POLLIN, 0});
            if (poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR) break;
            // Goes backwards because finish erases from running: removing entry 1 of 3 shifts only
            // entry 2, already handled, and entry 0 still matches its poll slot.
            for (std::size_t i = polls.size(); i-- > 0;) {
                if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[65536];
                ssize_t n = read(running[i].fd, buf, sizeof buf);
                if (n > 0) running[i].received.append(buf, static_cast<std::size_t>(n));
                else if (n == 0 || errno != EINTR) finish(i);
            }
        }
        bool any = false;
        // If item 2 finishes first, it waits here until 0 and 1 are delivered. The reset then
        // frees the payload.
        while (handed < count && results[handed]) {
            if (!any) line.clear();
            any = true;
            done(handed, *results[handed]);
            results[handed].reset();
            ++handed;
        }
        if (finished != shown) line.show(shown = finished);
    }
    line.clear();
}

} // namespace hpscli
