// vrml_bench: the whole reader and writer timed on given files, beside the
// machine's floor on the same files.
//
//   vrml_bench --file=PATH [--file=PATH ...] [--protos-file=PATH ...]
//              [--read-options=N] [--scratch=DIR] [--parts=LIST]
//              [--tables-only] [benchmark flags]
//
// A --protos-file is read with hps_VRO_Protos (its label gets "+protos");
// --read-options=N adds the hpsVRMLReadOption bits N to the reads of every
// file, so that a run with and one without an option compare.
//
// Per file, as benchmarks of their own (named part/label, the label being the
// file name without ".wrl"):
//   scan       the scanner alone, driven the way the parser drives it
//   read       hpsReadVRMLFile, the scene deleted outside the timing
//   write      hpsWriteBogusVRMLFile of that scene into DIR
//   writefloor the writer's output again, in the writer's blocks and through
//              its file replacement (temporary file, fsync, rename): what
//              the write costs with no formatting or walk
//   roundtrip  read, then write (as "hpsvrml convert" does)
//   wc, cat    `wc -l FILE` and `cat FILE` as child processes
// and, outside the benchmark library, reads in fresh processes
// (hps_read_once, --cold-runs=N of them, 3 by default) for the cold read
// time, the peak resident memory and the heap of the scene.
// LIST picks parts, comma-separated: scan,read,memory,write,roundtrip,floor
// (all by default); --tables-only leaves out the per-benchmark lines.  At the
// end two tables in Markdown: reading (MB/s, triangles/s, peak memory) and
// writing (output rate, the file floor and the share of the write time that
// formatting and the walk take).
//
// Each benchmark's figure is the best of its repetitions: the machine's noise
// only ever adds time.
#include <benchmark/benchmark.h>

#include <hpsVRML.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "SceneCount.h"
#include "ScanDriver.h"
#include "base/FileReplacement.h"
#include "base/InputSource.h"
#include "scanner/Scanner.h"
#include "writer/LineWriter.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Input {
    std::string path;
    std::string label;
    std::string outPath; // where write and roundtrip put their output
    unsigned options = 0; // hpsVRMLReadOption bits of every read
    double bytes = 0;
    // From reads in fresh processes.
    bool memoryKnown = false;
    bool readOk = false;
    int records = 0;
    hpsvrml::bench::SceneCount count;
    double peakBytes = 0;   // peak resident size of that process
    double baseBytes = 0;   // resident size just before its read
    double sceneBytes = 0;  // heap held by the finished scene
    double coldSeconds = 0; // that read: the first of a process, fresh memory
    // From the write benchmark.
    double outBytes = 0;
    std::size_t outLines = 0;
};

std::vector<Input> gInputs;
std::string gScratch = "/tmp";
std::string gReadOnce = HPS_READ_ONCE_PATH;
bool gTablesOnly = false;

long long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string labelOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.rfind(".wrl");
    if (dot != std::string::npos && dot + 4 == name.size()) name.erase(dot);
    return name;
}

// ---------------------------------------------------------------------------
// Child processes

struct ChildResult {
    bool ran = false;
    int status = -1;
    double seconds = 0;
    long long maxRssBytes = 0;
    std::string out; // standard output, when captured
};

// Runs argv with standard output captured (or sent to /dev/null) and
// standard error left alone; the child's own rusage comes from wait4.
ChildResult runChild(const std::vector<std::string>& args, bool capture) {
    ChildResult r;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFd[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        if (pipe(pipeFd) != 0) return r;
        posix_spawn_file_actions_adddup2(&actions, pipeFd[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFd[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const auto t0 = Clock::now();
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (capture) close(pipeFd[1]);
    if (rc != 0) {
        if (capture) close(pipeFd[0]);
        return r;
    }
    if (capture) {
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
        close(pipeFd[0]);
    }
    struct rusage usage;
    int status = 0;
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = secondsSince(t0);
    r.ran = true;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.maxRssBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    return r;
}

// The value of `key=` in a line of key=value pairs.
double field(const std::string& line, const char* key) {
    const std::string k = std::string(" ") + key + "=";
    const std::string padded = " " + line;
    const std::size_t at = padded.find(k);
    return at == std::string::npos ? 0.0 : std::atof(padded.c_str() + at + k.size());
}

// Fresh processes per file for the cold read; its time is the best of them,
// its memory the largest.
int gColdRuns = 3;

void measureMemory(Input& in) {
    double best = 0;
    long long peak = 0;
    ChildResult r;
    for (int run = 0; run < gColdRuns; ++run) {
        r = runChild({gReadOnce, in.path, std::to_string(in.options)}, true);
        if (!r.ran) {
            std::fprintf(stderr, "vrml_bench: cannot run %s\n", gReadOnce.c_str());
            return;
        }
        const double seconds = field(r.out, "read_s");
        if (run == 0 || seconds < best) best = seconds;
        if (r.maxRssBytes > peak) peak = r.maxRssBytes;
    }
    r.maxRssBytes = peak;
    in.memoryKnown = true;
    in.readOk = field(r.out, "ok") == 1;
    in.records = static_cast<int>(field(r.out, "records"));
    in.count.nodes = static_cast<std::size_t>(field(r.out, "nodes"));
    in.count.meshes = static_cast<std::size_t>(field(r.out, "meshes"));
    in.count.vertices = static_cast<std::size_t>(field(r.out, "vertices"));
    in.count.triangles = static_cast<std::size_t>(field(r.out, "triangles"));
    in.sceneBytes = field(r.out, "scene_bytes");
    in.coldSeconds = best;
    in.baseBytes = field(r.out, "rss_before");
    in.peakBytes = static_cast<double>(r.maxRssBytes);
}

// ---------------------------------------------------------------------------
// Benchmarks

// One scan of the file; returns the number of tokens.  No builder is
// installed, so DEF and USE reach nothing (the idle builder of an earlier
// read would look names up in a scene that has been deleted since).
std::size_t scanOnce(const std::string& path) { return hpsvrml::bench::scanFileTokens(path); }

void setRates(benchmark::State& state, double bytes, std::size_t triangles) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    if (triangles) {
        state.counters["triangles/s"] = benchmark::Counter(
            static_cast<double>(triangles) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
    }
}

void benchScan(benchmark::State& state, const Input* in) {
    std::size_t tokens = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tokens = scanOnce(in->path));
    state.counters["tokens"] = static_cast<double>(tokens);
    setRates(state, in->bytes, 0);
}

void benchRead(benchmark::State& state, const Input* in) {
    hpsvrml::bench::SceneCount count;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        hpsSeparator* scene = hpsReadVRMLFileWithOptions(in->path.c_str(), in->options);
        state.SetIterationTime(secondsSince(t0));
        if (!scene) {
            state.SkipWithError("the read failed");
            break;
        }
        count = hpsvrml::bench::countScene(scene);
        delete scene;
    }
    setRates(state, in->bytes, count.triangles);
}

// The scene of one file, read once and kept while that file's write
// benchmarks run; sceneFor(nullptr) lets it go.
hpsSeparator* sceneFor(const Input* in) {
    static const Input* loaded = nullptr;
    static hpsSeparator* scene = nullptr;
    if (loaded != in) {
        delete scene;
        scene = in ? hpsReadVRMLFileWithOptions(in->path.c_str(), in->options) : nullptr;
        loaded = in;
    }
    return scene;
}

std::size_t countLines(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::size_t lines = 0;
    char buf[1 << 16];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, f))
        for (std::size_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    std::fclose(f);
    return lines;
}

void benchWrite(benchmark::State& state, Input* in) {
    hpsSeparator* scene = sceneFor(in);
    if (!scene) {
        state.SkipWithError("the read failed");
        return;
    }
    for (auto _ : state) {
        if (!hpsWriteBogusVRMLFile(in->outPath.c_str(), scene)) {
            state.SkipWithError("the write failed");
            break;
        }
    }
    in->outBytes = static_cast<double>(fileSize(in->outPath));
    in->outLines = countLines(in->outPath);
    setRates(state, in->outBytes, 0);
}

// The writer's own output, written back as the writer writes it: blocks of
// kFileBlockSize into a temporary file that replaces the target.
void benchWriteFloor(benchmark::State& state, const Input* in) {
    std::string text;
    if (std::FILE* f = std::fopen(in->outPath.c_str(), "rb")) {
        char buf[1 << 16];
        while (const std::size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
        std::fclose(f);
    }
    if (text.empty()) {
        state.SkipWithError("no output of the write benchmark");
        return;
    }
    for (auto _ : state) {
        hpsvrml::FileReplacement file;
        bool ok = file.open(in->outPath.c_str());
        for (std::size_t from = 0; ok && from < text.size(); from += hpsvrml::kFileBlockSize)
            ok = file.writeAll(text.data() + from,
                               std::min(hpsvrml::kFileBlockSize, text.size() - from));
        if (!file.commit(ok)) {
            state.SkipWithError("writing the file failed");
            break;
        }
    }
    setRates(state, static_cast<double>(text.size()), 0);
}

void benchRoundTrip(benchmark::State& state, const Input* in) {
    for (auto _ : state) {
        const auto t0 = Clock::now();
        hpsSeparator* scene = hpsReadVRMLFileWithOptions(in->path.c_str(), in->options);
        const int written = scene && hpsWriteBogusVRMLFile(in->outPath.c_str(), scene);
        state.SetIterationTime(secondsSince(t0));
        delete scene;
        if (!written) {
            state.SkipWithError("the read or the write failed");
            break;
        }
    }
    setRates(state, in->bytes, 0);
}

void benchCommand(benchmark::State& state, const Input* in, const char* command,
                  const char* option) {
    std::vector<std::string> args{command};
    if (option) args.emplace_back(option);
    args.push_back(in->path);
    for (auto _ : state) {
        const ChildResult r = runChild(args, false);
        state.SetIterationTime(r.seconds);
        if (!r.ran || r.status != 0) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    setRates(state, in->bytes, 0);
}

// ---------------------------------------------------------------------------
// Report

// The usual console output, then the tables from the best repetition of
// each benchmark.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const double s =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto [it, fresh] = seconds_.emplace(run.run_name.function_name, s);
            if (!fresh && s < it->second) it->second = s;
        }
        if (!gTablesOnly) ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        printReadTable();
        printWriteTable();
    }

private:
    // Seconds of part/label, or 0 when it did not run.
    double seconds(const char* part, const Input& in) const {
        const auto it = seconds_.find(std::string(part) + "/" + in.label);
        return it == seconds_.end() ? 0.0 : it->second;
    }

    static void cell(double value, const char* format) {
        if (value > 0) std::printf(format, value);
        else std::printf(" %10s |", "-");
    }

    void printReadTable() const {
        std::printf("\n### Reading (MB = 10^6 bytes; read = best repeated read in one process; "
                    "cold = best first read of a fresh process, which also pays for first-touched "
                    "memory; peak = resident peak of that process; scene = heap the finished "
                    "scene holds)\n\n");
        std::printf("| %-18s | %8s | %10s | %10s | %10s | %10s | %10s | %10s | %10s | %10s | "
                    "%10s | %10s | %10s |\n",
                    "file", "MB", "triangles", "scan MB/s", "read MB/s", "Mtri/s", "read s",
                    "cold MB/s", "peak MB", "scene MB", "peak/scene", "wc-l MB/s", "cat MB/s");
        std::printf("|%s|%s:", std::string(20, '-').c_str(), std::string(9, '-').c_str());
        for (int c = 0; c < 11; ++c) std::printf("|%s:", std::string(11, '-').c_str());
        std::printf("|\n");
        for (const Input& in : gInputs) {
            const double mb = in.bytes / 1e6;
            std::printf("| %-18s | %8.3f |", in.label.c_str(), mb);
            if (in.memoryKnown) std::printf(" %10zu |", in.count.triangles);
            else std::printf(" %10s |", "-");
            const double scan = seconds("scan", in), read = seconds("read", in);
            cell(scan > 0 ? mb / scan : 0, " %10.1f |");
            cell(read > 0 ? mb / read : 0, " %10.1f |");
            cell(read > 0 && in.count.triangles ? in.count.triangles / read / 1e6 : 0, " %10.2f |");
            cell(read, " %10.4f |");
            cell(in.memoryKnown && in.coldSeconds > 0 ? mb / in.coldSeconds : 0, " %10.1f |");
            if (in.memoryKnown) {
                std::printf(" %10.1f | %10.1f |", in.peakBytes / 1e6, in.sceneBytes / 1e6);
                // What the read itself added at its worst, per byte of scene.
                cell(in.sceneBytes > 0 ? (in.peakBytes - in.baseBytes) / in.sceneBytes : 0,
                     " %10.2f |");
            } else {
                std::printf(" %10s | %10s | %10s |", "-", "-", "-");
            }
            const double wc = seconds("wc", in), cat = seconds("cat", in);
            cell(wc > 0 ? mb / wc : 0, " %10.1f |");
            cell(cat > 0 ? mb / cat : 0, " %10.1f |");
            std::printf("\n");
            if (in.memoryKnown && (!in.readOk || in.records))
                std::printf("|   (%s: %s, %d error records) |\n", in.label.c_str(),
                            in.readOk ? "read" : "READ FAILED", in.records);
        }
    }

    void printWriteTable() const {
        bool any = false;
        for (const Input& in : gInputs) any = any || seconds("write", in) > 0;
        if (!any) return;
        std::printf("\n### Writing (out MB = size of the written file; floor = the same bytes "
                    "written in the writer's blocks through its file replacement; share = "
                    "(write - floor) / write)\n\n");
        std::printf("| %-18s | %8s | %10s | %10s | %10s | %10s | %10s | %10s | %12s |\n", "file",
                    "out MB", "lines", "write s", "out MB/s", "floor s", "floor MB/s",
                    "share fmt", "roundtrip s");
        std::printf("|%s|%s:|%s:|%s:|%s:|%s:|%s:|%s:|%s:|\n", std::string(20, '-').c_str(),
                    std::string(9, '-').c_str(), std::string(11, '-').c_str(),
                    std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                    std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                    std::string(11, '-').c_str(), std::string(13, '-').c_str());
        for (const Input& in : gInputs) {
            const double write = seconds("write", in);
            if (write <= 0) continue;
            const double floor = seconds("writefloor", in);
            const double mb = in.outBytes / 1e6;
            std::printf("| %-18s | %8.3f | %10zu | %10.4f | %10.1f |", in.label.c_str(), mb,
                        in.outLines, write, mb / write);
            cell(floor, " %10.4f |");
            cell(floor > 0 ? mb / floor : 0, " %10.1f |");
            if (floor > 0) std::printf(" %9.0f%% |", 100.0 * (write - floor) / write);
            else std::printf(" %10s |", "-");
            const double rt = seconds("roundtrip", in);
            if (rt > 0) std::printf(" %12.4f |\n", rt);
            else std::printf(" %12s |\n", "-");
        }
    }

    std::map<std::string, double> seconds_;
};

bool startsWith(const char* arg, const char* prefix, const char** rest) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0) return false;
    *rest = arg + n;
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: vrml_bench --file=PATH [--file=PATH ...] [--protos-file=PATH ...]\n"
                 "                  [--read-options=N] [--scratch=DIR]\n"
                 "                  [--parts=scan,read,memory,write,roundtrip,floor]\n"
                 "                  [--tables-only] [--cold-runs=N]\n"
                 "                  [benchmark flags]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::set<std::string> parts{"scan", "read", "memory", "write", "roundtrip", "floor"};
    std::vector<char*> rest{argv[0]};
    unsigned readOptions = 0;
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        if (startsWith(argv[i], "--file=", &value)) {
            Input in;
            in.path = value;
            in.label = labelOf(in.path);
            gInputs.push_back(in);
        } else if (startsWith(argv[i], "--protos-file=", &value)) {
            Input in;
            in.path = value;
            in.label = labelOf(in.path) + "+protos";
            in.options = hps_VRO_Protos;
            gInputs.push_back(in);
        } else if (startsWith(argv[i], "--read-options=", &value)) {
            readOptions = static_cast<unsigned>(std::strtoul(value, nullptr, 0));
        } else if (startsWith(argv[i], "--scratch=", &value)) {
            gScratch = value;
        } else if (startsWith(argv[i], "--read-once=", &value)) {
            gReadOnce = value;
        } else if (startsWith(argv[i], "--cold-runs=", &value)) {
            gColdRuns = std::atoi(value) > 0 ? std::atoi(value) : 1;
        } else if (startsWith(argv[i], "--parts=", &value)) {
            parts.clear();
            std::string list = value;
            for (std::size_t from = 0; from <= list.size();) {
                std::size_t comma = list.find(',', from);
                if (comma == std::string::npos) comma = list.size();
                if (comma > from) parts.insert(list.substr(from, comma - from));
                from = comma + 1;
            }
        } else if (std::strcmp(argv[i], "--tables-only") == 0) {
            gTablesOnly = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            return usage();
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (gInputs.empty()) return usage();
    for (Input& in : gInputs) {
        in.options |= readOptions;
        const long long size = fileSize(in.path);
        if (size <= 0) {
            std::fprintf(stderr, "vrml_bench: cannot read %s\n", in.path.c_str());
            return 1;
        }
        in.bytes = static_cast<double>(size);
        in.outPath = gScratch + "/" + in.label + ".written.wrl";
    }

    if (parts.count("memory")) {
        for (Input& in : gInputs) {
            std::fprintf(stderr, "memory: reading %s in fresh processes\n", in.label.c_str());
            measureMemory(in);
        }
    }

    for (Input& in : gInputs) {
        const std::string& l = in.label;
        if (parts.count("scan"))
            benchmark::RegisterBenchmark(("scan/" + l).c_str(), benchScan, &in)
                ->Unit(benchmark::kMillisecond);
        if (parts.count("read"))
            benchmark::RegisterBenchmark(("read/" + l).c_str(), benchRead, &in)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        if (parts.count("write")) {
            benchmark::RegisterBenchmark(("write/" + l).c_str(), benchWrite, &in)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("writefloor/" + l).c_str(), benchWriteFloor, &in)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        if (parts.count("roundtrip"))
            benchmark::RegisterBenchmark(("roundtrip/" + l).c_str(), benchRoundTrip, &in)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        if (parts.count("floor")) {
            benchmark::RegisterBenchmark(("wc/" + l).c_str(), benchCommand, &in, "wc", "-l")
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
            benchmark::RegisterBenchmark(("cat/" + l).c_str(), benchCommand, &in, "cat", nullptr)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    }

    int n = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return usage();
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    sceneFor(nullptr);
    return 0;
}
