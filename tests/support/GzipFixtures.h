// Helpers for the gzip tests: make gzip members with zlib, generate large
// VRML text and write temporary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <zlib.h>
#include <unistd.h>

namespace gziptest {

// One complete gzip member holding `text` (header, deflate data, CRC, size).
inline std::string gzipMember(const std::string& text, int level = Z_DEFAULT_COMPRESSION) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ADD_FAILURE() << "deflateInit2 failed";
        return {};
    }
    std::string out(deflateBound(&zs, text.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    EXPECT_EQ(rc, Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A valid scene of roughly `bytes` characters: many small transforms with
// pseudo-random numbers, so the compressed form is large too.
inline std::string largeScene(std::size_t bytes) {
    std::string s = "#VRML V2.0 utf8\n# generated\n";
    std::uint32_t x = 12345;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % 100000;
    };
    while (s.size() < bytes) {
        s += "Transform { translation ";
        for (int i = 0; i < 3; ++i) {
            s += std::to_string(next() / 100) + "." + std::to_string(next() % 100);
            s += i < 2 ? " " : "\n";
        }
        s += "  children [ Shape { geometry Sphere { radius ";
        s += std::to_string(1 + next() % 9) + " } } ] }\n";
    }
    return s;
}

inline std::string writeTemp(const std::string& name, const std::string& bytes) {
    // CTest runs every test in a process of its own, in parallel: keep their files apart.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace gziptest
