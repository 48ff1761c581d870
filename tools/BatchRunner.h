// Running one piece of work per file in worker processes.
//
// The library keeps its state (names, records, pools) per process, so files
// are read in parallel by forking: each file gets a fresh child that does
// the work and sends back what it made through a pipe.  A worker that
// crashes or exits early costs that file only.  Results are handed on in
// the order of the files, whatever order the workers finish in.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace hpscli {

struct WorkerResult {
    bool finished = false; // the worker ran to its end; else `failure` says how it ended
    std::string payload;
    std::string failure; // "the worker was killed by signal 11 (Segmentation fault)"
};

struct BatchProgress {
    bool on = false; // a line on standard error, rewritten as files finish
};

// Runs `work(i)` for i in [0, count) in up to `jobs` worker processes at a
// time, and calls `done(i, result)` in the parent for i = 0, 1, 2 ... in turn.
// A worker still running `timeoutSeconds` after it started (0: no limit) is
// killed (SIGKILL); its result has the failure "timed out after N s", and a
// new worker takes the next file.
void runBatch(std::size_t count, int jobs, const std::function<std::string(std::size_t)>& work,
              const std::function<void(std::size_t, const WorkerResult&)>& done, BatchProgress progress,
              int timeoutSeconds = 0);

// Runs `work` in one worker process, which writes to this process's
// standard output and error as it goes, and is killed as in runBatch when it
// runs longer than `timeoutSeconds`.  Finished: the status `work` returned
// (in `status`); else `failure` says how the worker ended.
struct AloneResult {
    bool finished = false;
    int status = 0;
    std::string failure;
};
AloneResult runAlone(int timeoutSeconds, const std::function<int()>& work);

// The failure of a worker killed at its time limit.
std::string timedOutText(int timeoutSeconds);

// The number of cores this process may run on (at least 1).
int coreCount();

} // namespace hpscli
