// genvrml: writes a generated VRML 2.0 file (see GenVrml.h).
//
//   genvrml KIND COUNT [OUTPUT]     KIND: mesh, normals, shapes, nesting, defuse, protos
//   genvrml KIND --mb SIZE [OUTPUT] a mesh or shapes file of about SIZE MB
//
// Without OUTPUT the file goes to standard output.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "GenVrml.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: genvrml mesh|normals|shapes|nesting|defuse|protos COUNT [OUTPUT]\n"
                 "       genvrml mesh|normals|shapes --mb SIZE [OUTPUT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace hpsvrml::bench;
    if (argc < 3) return usage();
    GenKind kind;
    if (!parseGenKind(argv[1], kind)) return usage();
    int next = 2;
    std::size_t count = 0;
    if (std::strcmp(argv[next], "--mb") == 0) {
        if (argc < 4) return usage();
        double mb = 0;
        const char* text = argv[next + 1];
        if (std::from_chars(text, text + std::strlen(text), mb).ec != std::errc()) return usage();
        count = trianglesForBytes(kind, static_cast<std::size_t>(mb * 1e6));
        next += 2;
    } else {
        const char* text = argv[next];
        if (std::from_chars(text, text + std::strlen(text), count).ec != std::errc()) return usage();
        next += 1;
    }
    std::FILE* out = stdout;
    if (next < argc) {
        out = std::fopen(argv[next], "wb");
        if (!out) {
            std::fprintf(stderr, "genvrml: cannot write %s\n", argv[next]);
            return 1;
        }
    }
    const bool ok = generateVrml(out, kind, count);
    if (out != stdout) std::fclose(out);
    if (!ok) {
        std::fprintf(stderr, "genvrml: write failed\n");
        return 1;
    }
    return 0;
}
