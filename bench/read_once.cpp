// hps_read_once: one read of one file in a fresh process, for the memory
// figures of the benchmark.
//
//   hps_read_once FILE [OPTIONS] [--write OUT]
//
// OPTIONS, a number, are the hpsVRMLReadOption bits of the read (default 0,
// which reads with hpsReadVRMLFile).  With --write, the scene is then written
// to OUT with hpsWriteBogusVRMLFile and the write is timed as well: its
// figures (write_s, write_cpu_s, write_bytes) follow the read's on the line.
// The peak resident size then covers the write too, so the memory figures
// of a read come from a run without it.
//
// A process of its own starts from a known baseline: only the libraries and
// the C++ runtime are resident when the read begins, so the peak resident
// size of the process (reported by the parent through wait4, or by getrusage
// here) minus the size just before the read is what the read itself needed at
// its worst.  Beside it, the heap that the finished scene holds: malloc's own
// count of bytes in use after the read, minus before, with the reader's
// internal state released (hpsReadVRMLFile(nullptr)) so only the scene
// remains.  Their ratio is the peak memory of a read per byte of the result.
//
// Prints one line of key=value pairs on standard output; the library's own
// console lines go to standard error as usual.  Uses the public API only.
#include <hpsVRML.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "SceneCount.h"

namespace {

// Resident bytes of this process now, from /proc/self/statm.
long long residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%lld %lld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// Bytes that malloc has handed out and not had back, mmapped blocks included.
long long heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// CPU time of the process: on a machine others share, steadier than the
// clock on the wall.
double processSeconds() {
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void warmUp() {
    char path[] = "/tmp/hps_read_once_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    static const char kEmptyWorld[] = "#VRML V2.0 utf8\n";
    const bool written = write(fd, kEmptyWorld, sizeof kEmptyWorld - 1) ==
                         static_cast<ssize_t>(sizeof kEmptyWorld - 1);
    close(fd);
    if (written) delete hpsReadVRMLFile(path);
    unlink(path);
}

struct Arguments {
    const char* file = nullptr;
    unsigned options = 0;
    const char* writeTo = nullptr;
};

// FILE first, then OPTIONS and --write OUT in any order; false on anything else.
bool parseArguments(int argc, char** argv, Arguments& args) {
    if (argc < 2) return false;
    args.file = argv[1];
    bool haveOptions = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc && !args.writeTo) {
            args.writeTo = argv[++i];
        } else if (!haveOptions && argv[i][0] >= '0' && argv[i][0] <= '9') {
            args.options = static_cast<unsigned>(std::strtoul(argv[i], nullptr, 0));
            haveOptions = true;
        } else {
            return false;
        }
    }
    return true;
}

long long fileBytes(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Writes the scene to `path` and prints the write's figures, continuing the
// line of the read's.  False when the write failed.
bool timeWrite(hpsSeparator* scene, const char* path) {
    const double cpu0 = processSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const int written = hpsWriteBogusVRMLFile(path, scene);
    const auto t1 = std::chrono::steady_clock::now();
    const double cpu = processSeconds() - cpu0;
    std::printf(" write_ok=%d write_s=%.6f write_cpu_s=%.6f write_bytes=%lld", written,
                std::chrono::duration<double>(t1 - t0).count(), cpu, fileBytes(path));
    return written != 0;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parseArguments(argc, argv, args)) {
        std::fprintf(stderr, "usage: hps_read_once FILE [OPTIONS] [--write OUT]\n");
        return 2;
    }
    const unsigned options = args.options;
    // A first read of an empty world leaves behind what every read keeps
    // between reads (the scanner's buffer, the idle builder), so that it is
    // part of the baseline and not charged to the scene.
    warmUp();

    const long long heapBefore = heapInUse();
    const long long rssBefore = residentBytes();
    const double cpu0 = processSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    hpsSeparator* scene = options ? hpsReadVRMLFileWithOptions(args.file, options) : hpsReadVRMLFile(args.file);
    const auto t1 = std::chrono::steady_clock::now();
    const double cpu = processSeconds() - cpu0;
    const int records = hpsVRMLGetNumErrors();
    hpsReadVRMLFile(nullptr); // the builder goes; the scene stays
    const long long sceneBytes = heapInUse() - heapBefore;

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const hpsvrml::bench::SceneCount count = hpsvrml::bench::countScene(scene);
    std::printf("ok=%d records=%d nodes=%zu meshes=%zu vertices=%zu triangles=%zu "
                "read_s=%.6f read_cpu_s=%.6f scene_bytes=%lld rss_before=%lld rss_peak=%lld",
                scene ? 1 : 0, records, count.nodes, count.meshes, count.vertices,
                count.triangles, std::chrono::duration<double>(t1 - t0).count(), cpu, sceneBytes,
                rssBefore, static_cast<long long>(usage.ru_maxrss) * 1024);
    const bool wrote = !args.writeTo || (scene && timeWrite(scene, args.writeTo));
    std::printf("\n");
    std::fflush(stdout);
    delete scene;
    return scene && wrote ? 0 : 1;
}
