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

using Clock = std::chrono::steady_clock;

// One forked child as the parent sees it: `fd` is the read end of its pipe and `received` gathers
// what has arrived so far. An entry stays in runBatch's `running` from the fork until finish()
// closes `fd` and reaps `pid`.
struct Worker {
    std::size_t index;
    pid_t pid;
    int fd;
    std::string received;
    Clock::time_point deadline; // max(): no time limit
};

// Zero or negative seconds give max(), which both pollWait and the deadline checks take as no
// limit.
Clock::time_point deadlineIn(int seconds) {
    return seconds > 0 ? Clock::now() + std::chrono::seconds(seconds) : Clock::time_point::max();
}

// How long poll may wait for `deadline`: a millisecond past it, so that it
// has passed when poll returns; -1 (for ever) for none.
int pollWait(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return -1;
    const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The cast drops the fraction, so 2.4 ms left becomes 2 and then 3, past the deadline. A
    // deadline long gone is clamped to 0, since a negative wait would block for ever. The upper
    // bound keeps the value within int; a longer wait just returns early and the caller polls
    // again.
    return static_cast<int>(std::clamp(left + 1, 0LL, 1LL << 30));
}

// The same for the first deadline among the workers.
int pollWait(const std::vector<Worker>& running) {
    Clock::time_point first = Clock::time_point::max();
    for (const Worker& w : running) first = std::min(first, w.deadline);
    return pollWait(first);
}

// The status of the ended (or killed) worker process `pid`.
int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// write may take only part of the data: if 65536 of 150000 bytes went, the next call starts at
// offset 65536 with 84464 left. An interrupted call is repeated; other errors give false.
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

// Runs in the child and must not return, or the child would carry on with the parent's loop.
// Statuses 3 (result not sent) and 4 (exception) are non-zero, so finish() turns them into
// failures.
[[noreturn]] void beWorker(int fd, std::size_t index, const std::function<std::string(std::size_t)>& work) {
    int status = 0;
    try {
        if (!writeAll(fd, work(index))) status = 3;
    } catch (...) {
        status = 4;
    }
    close(fd);
    // _exit skips the parent's inherited exit handlers and static destructors, but also the stdio
    // flush, which is therefore done here.
    std::fflush(nullptr);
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
    // The rate is the average since construction: 120 files after 4 s show as 30 files/s. The
    // escape sequence wipes the old line first, so a shorter text leaves no remains.
    void show(std::size_t finished) {
        if (!on_) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        char line[96];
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
    // The affinity mask counts just the cores this process is allowed to use. The fallback may
    // report 0 when the number is unknown, hence the max.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::string timedOutText(int timeoutSeconds) { return "timed out after " + std::to_string(timeoutSeconds) + " s"; }

void runBatch(std::size_t count, int jobs, const std::function<std::string(std::size_t)>& work,
              const std::function<void(std::size_t, const WorkerResult&)>& done, BatchProgress progress,
              int timeoutSeconds) {
    if (jobs < 1) jobs = 1;
    std::vector<std::optional<WorkerResult>> results(count);
    std::vector<Worker> running;
    // `next` is the next file to start, `handed` the next to pass to `done`, `finished` the number
    // with a result. With two jobs, if file 1 ends before file 0, its result waits in results[1]
    // until file 0 has been handed on.
    std::size_t next = 0, handed = 0, finished = 0, shown = 0;
    ProgressLine line(progress.on, count);

    auto start = [&](std::size_t index) {
        int fds[2];
        std::fflush(nullptr); // nothing buffered may be written twice
        if (pipe(fds) != 0) {
            results[index] = WorkerResult{false, {}, std::string("no pipe for a worker: ") + std::strerror(errno)};
            // A failed start counts as a finished file and takes no worker slot, so the batch
            // still moves on.
            ++finished;
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            for (const Worker& w : running) close(w.fd);
            beWorker(fds[1], index, work);
        }
        // The parent must drop its write end before the next fork. A copy left open here or in a
        // later child would keep read from ever returning 0, the sign that this worker has ended.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            results[index] = WorkerResult{false, {}, std::string("no worker could be started: ") + std::strerror(errno)};
            ++finished;
            return;
        }
        running.push_back({index, pid, fds[0], {}, deadlineIn(timeoutSeconds)});
    };

    // The worker at `at` has ended, or is ended now when it ran out of time.
    auto finish = [&](std::size_t at, bool outOfTime) {
        Worker w = std::move(running[at]);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(at));
        // The kill has to come before reap(), which blocks until the process is gone.
        if (outOfTime) kill(w.pid, SIGKILL);
        close(w.fd);
        const int status = reap(w.pid);
        WorkerResult r;
        // Bytes from a worker that crashed, failed or was killed are dropped, so `done` never sees
        // a partial payload.
        r.finished = !outOfTime && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r.finished) r.payload = std::move(w.received);
        else r.failure = outOfTime ? timedOutText(timeoutSeconds) : howItEnded(status);
        results[w.index] = std::move(r);
        ++finished;
    };

    while (handed < count) {
        while (next < count && running.size() < static_cast<std::size_t>(jobs)) start(next++);
        if (!running.empty()) {
            std::vector<pollfd> polls;
            for (const Worker& w : running) polls.push_back({w.fd, POLLIN, 0});
            if (poll(polls.data(), polls.size(), pollWait(running)) < 0 && errno != EINTR) break;
            // Backwards, because finish() erases from `running`: entries below i keep their places
            // and still match `polls`.
            for (std::size_t i = polls.size(); i-- > 0;) {
                if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[65536];
                ssize_t n = read(running[i].fd, buf, sizeof buf);
                // One chunk per worker and round. POLLHUP can come while data is still in the
                // pipe, so the worker counts as ended when read returns 0, not at the hang-up.
                if (n > 0) running[i].received.append(buf, static_cast<std::size_t>(n));
                else if (n == 0 || errno != EINTR) finish(i, false);
            }
            // Checked after the reads, so a worker whose end was just seen keeps its result even
            // if its deadline has passed too.
            const Clock::time_point now = Clock::now();
            for (std::size_t i = running.size(); i-- > 0;)
                if (running[i].deadline <= now) finish(i, true);
        }
        bool any = false;
        // Hands on the unbroken run of results from `handed` and frees each one. The progress line
        // is cleared first so that output from `done` starts on an empty line.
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

AloneResult runAlone(int timeoutSeconds, const std::function<int()>& work) {
    // The worker holds the pipe's write end and writes nothing: the parent
    // sees it close when the worker ends, or gives up at the deadline.
    int fds[2];
    std::fflush(nullptr);
    if (pipe(fds) != 0) return {false, 0, std::string("no pipe for a worker: ") + std::strerror(errno)};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Stays 4 when `work` throws; the caller then gets a finished result with status 4.
        int status = 4;
        try {
            status = work();
        } catch (...) {
        }
        std::fflush(nullptr);
        _exit(status);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {false, 0, std::string("no worker could be started: ") + std::strerror(errno)};
    }
    const Clock::time_point deadline = deadlineIn(timeoutSeconds);
    bool outOfTime = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int n = poll(&p, 1, pollWait(deadline));
        if (n > 0 || (n < 0 && errno != EINTR)) break;
        // The clock is checked again because a clamped wait can end before a very distant
        // deadline.
        if (n == 0 && Clock::now() >= deadline) {
            outOfTime = true;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(fds[0]);
    const int status = reap(pid);
    // Tested before the wait status, so a worker killed at its limit is reported as timed out and
    // not as killed by a signal.
    if (outOfTime) return {false, 0, timedOutText(timeoutSeconds)};
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status), {}};
    return {false, 0, howItEnded(status)};
}

} // namespace hpscli
