// hps_read_once: one read of one file in a fresh process, for the memory
// figures of the benchmark.
//
//   hps_read_once FILE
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
#include <malloc.h>
#include <sys/resource.h>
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: hps_read_once FILE [READ_OPTIONS]\n");
        return 2;
    }
    // A first read of an empty world leaves behind what every read keeps
    // between reads (the scanner's buffer, the idle builder), so that it is
    // part of the baseline and not charged to the scene.
    warmUp();

    const long long heapBefore = heapInUse();
    const long long rssBefore = residentBytes();
    const auto t0 = std::chrono::steady_clock::now();
    const unsigned options = argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0)) : 0;
    hpsSeparator* scene = hpsReadVRMLFileWithOptions(argv[1], options);
    const auto t1 = std::chrono::steady_clock::now();
    const int records = hpsVRMLGetNumErrors();
    hpsReadVRMLFile(nullptr); // the builder goes; the scene stays
    const long long sceneBytes = heapInUse() - heapBefore;

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const hpsvrml::bench::SceneCount count = hpsvrml::bench::countScene(scene);
    std::printf("ok=%d records=%d nodes=%zu meshes=%zu vertices=%zu triangles=%zu "
                "read_s=%.6f scene_bytes=%lld rss_before=%lld rss_peak=%lld\n",
                scene ? 1 : 0, records, count.nodes, count.meshes, count.vertices,
                count.triangles, std::chrono::duration<double>(t1 - t0).count(), sceneBytes,
                rssBefore, static_cast<long long>(usage.ru_maxrss) * 1024);
    std::fflush(stdout);
    delete scene;
    return scene ? 0 : 1;
}
