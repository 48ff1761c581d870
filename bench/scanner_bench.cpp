// Benchmark of the scanner alone on a large generated IndexedFaceSet file,
// beside the machine's floor on the same file (reading it, counting its lines
// in-process and with `wc -l`).
//
//   scanner_bench [--file=PATH | --mb=SIZE] [--kind=mesh|normals|shapes]
//                 [benchmark flags]
//
// Without --file a file of about SIZE MB (default 100) of the given kind
// (default: one IndexedFaceSet mesh) is generated once into the build tree
// and reused.  The scanner runs as the parser drives it (list
// types switched after each "[" and "]"), with the list fast path and with the
// generated rules alone.  The table at the end gives MB/s, tokens/s and each
// rate's ratio to `wc -l`.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "GenVrml.h"
#include "ScanDriver.h"
#include "base/InputSource.h"
#include "scanner/Scanner.h"
#include "scanner/ScannerTesting.h"

namespace {

std::string gPath;
double gBytes = 0;

constexpr std::size_t kBlock = 256 * 1024;

long long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// One full scan of the file; returns the number of tokens.
std::size_t scanOnce(bool fastPath) {
    hpsvrml::setScannerFastPaths(fastPath);
    const std::size_t tokens = hpsvrml::bench::scanFileTokens(gPath);
    hpsvrml::setScannerFastPaths(true);
    return tokens;
}

void report(benchmark::State& state, std::size_t tokens) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(gBytes));
    if (tokens) {
        state.counters["tokens/s"] = benchmark::Counter(
            static_cast<double>(tokens) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
    }
}

void BM_Scanner(benchmark::State& state) {
    std::size_t tokens = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tokens = scanOnce(true));
    report(state, tokens);
}

void BM_ScannerRulesOnly(benchmark::State& state) {
    std::size_t tokens = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tokens = scanOnce(false));
    report(state, tokens);
}

// The same reads as the scanner, and nothing done with the bytes.
void BM_ReadBlocks(benchmark::State& state) {
    std::vector<char> buf(kBlock);
    for (auto _ : state) {
        std::FILE* f = std::fopen(gPath.c_str(), "rb");
        std::size_t total = 0;
        while (const std::size_t n = std::fread(buf.data(), 1, buf.size(), f)) total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    report(state, 0);
}

// What `wc -l` does, in process: read blocks and count newlines with memchr.
void BM_CountLines(benchmark::State& state) {
    std::vector<char> buf(kBlock);
    for (auto _ : state) {
        std::FILE* f = std::fopen(gPath.c_str(), "rb");
        std::size_t lines = 0;
        while (const std::size_t n = std::fread(buf.data(), 1, buf.size(), f)) {
            const char* p = buf.data();
            const char* const e = p + n;
            while ((p = static_cast<const char*>(std::memchr(p, '\n', e - p)))) {
                ++lines;
                ++p;
            }
        }
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
    }
    report(state, 0);
}

// `wc -l` itself (a process start included, small beside 100 MB).
void BM_WcL(benchmark::State& state) {
    const std::string command = "wc -l < '" + gPath + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("wc -l failed");
    }
    report(state, 0);
}

// Prints the usual table, then the rates beside `wc -l` (the best of the
// repetitions of each benchmark).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // With repetitions, the best one: the machine's noise only adds.
                const double s =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                auto [it, fresh] = seconds_.emplace(run.run_name.function_name, s);
                if (!fresh && s < it->second) it->second = s;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        double wc = 0;
        for (const auto& [name, seconds] : seconds_)
            if (name.rfind("BM_WcL", 0) == 0) wc = seconds;
        std::printf("\nfile: %s (%.1f MB)\n", gPath.c_str(), gBytes / 1e6);
        std::printf("%-28s %10s %10s %14s\n", "benchmark", "seconds", "MB/s", "time / wc -l");
        for (const auto& [name, seconds] : seconds_) {
            std::printf("%-28s %10.4f %10.1f %14.2f\n", name.c_str(), seconds,
                        gBytes / 1e6 / seconds, wc > 0 ? seconds / wc : 0.0);
        }
    }

private:
    std::map<std::string, double> seconds_;
};

bool startsWith(const char* arg, const char* prefix, const char** rest) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0) return false;
    *rest = arg + n;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using hpsvrml::bench::GenKind;
    double mb = 100;
    GenKind kind = GenKind::Mesh;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const char* value = nullptr;
        if (i > 0 && startsWith(argv[i], "--file=", &value)) {
            gPath = value;
        } else if (i > 0 && startsWith(argv[i], "--mb=", &value)) {
            if (std::from_chars(value, value + std::strlen(value), mb).ec != std::errc()) {
                std::fprintf(stderr, "scanner_bench: bad --mb value %s\n", value);
                return 2;
            }
        } else if (i > 0 && startsWith(argv[i], "--kind=", &value)) {
            if (!hpsvrml::bench::parseGenKind(value, kind) || kind == GenKind::Nesting ||
                kind == GenKind::DefUse || kind == GenKind::Protos) {
                std::fprintf(stderr, "scanner_bench: --kind is mesh, normals or shapes\n");
                return 2;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (gPath.empty()) {
        // Triangles for a mesh, shapes for the shapes file.
        const std::size_t triangles =
            hpsvrml::bench::trianglesForBytes(kind, static_cast<std::size_t>(mb * 1e6));
        const char* const prefix = kind == GenKind::Mesh              ? "/mesh-"
                                   : kind == GenKind::MeshWithNormals ? "/normals-"
                                                                      : "/shapes-";
        gPath = std::string(HPS_BENCH_DATA_DIR) + prefix + std::to_string(triangles) + ".wrl";
        if (fileSize(gPath) <= 0) {
            std::fprintf(stderr, "generating %s\n", gPath.c_str());
            std::FILE* f = std::fopen(gPath.c_str(), "wb");
            const bool ok = f && hpsvrml::bench::generateVrml(f, kind, triangles);
            if (f) std::fclose(f);
            if (!ok) {
                std::fprintf(stderr, "scanner_bench: cannot write %s\n", gPath.c_str());
                std::remove(gPath.c_str());
                return 1;
            }
        }
    }
    const long long size = fileSize(gPath);
    if (size <= 0) {
        std::fprintf(stderr, "scanner_bench: cannot read %s\n", gPath.c_str());
        return 1;
    }
    gBytes = static_cast<double>(size);

    benchmark::RegisterBenchmark("BM_Scanner", BM_Scanner)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ScannerRulesOnly", BM_ScannerRulesOnly)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadBlocks", BM_ReadBlocks)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CountLines", BM_CountLines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WcL", BM_WcL)->Unit(benchmark::kMillisecond)->UseRealTime();

    int n = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&n, rest.data());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
