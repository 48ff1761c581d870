// Runs a piece of a test in a child process that must end in time: a read
// that blocks (on a FIFO, say) fails the test instead of hanging the suite.
#pragma once

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hpstest {

// True when `run`, in a forked child, returned within `limit`; a child past
// it is killed.
template <typename Run>
bool returnsWithin(std::chrono::milliseconds limit, Run run) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        run();
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace hpstest
