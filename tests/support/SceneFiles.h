// Small VRML files in a fresh directory of their own, for the suites that
// read files naming other files (Inline, EXTERNPROTO) or several files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/GzipFixtures.h"

namespace hpstest {

struct SceneFile {
    std::string path;      // below the directory
    std::string body;      // after the header line
    bool gzip = false;     // written gzip-compressed
    bool headless = false; // no header line: the body is the whole file
};

// A directory named after `prefix`, the process and a serial number, with a
// sub directory "sub"; removed with what was written into it.
class SceneDirectory {
public:
    explicit SceneDirectory(const char* prefix) {
        static int serial = 0;
        dir_ = testing::TempDir() + "hps_" + prefix + "_" + std::to_string(getpid()) + "_" +
               std::to_string(serial++) + "/";
        mkdir(dir_.c_str(), 0700);
        mkdir((dir_ + "sub").c_str(), 0700);
    }
    ~SceneDirectory() {
        for (const std::string& p : written_) std::remove(p.c_str());
        rmdir((dir_ + "sub").c_str());
        rmdir(dir_.c_str());
    }
    SceneDirectory(const SceneDirectory&) = delete;
    SceneDirectory& operator=(const SceneDirectory&) = delete;

    const std::string& path() const { return dir_; }
    // Writes the file; the number of bytes written.
    std::size_t write(const SceneFile& f) {
        const std::string text = f.headless ? f.body : kHeader + f.body;
        const std::string bytes = f.gzip ? gziptest::gzipMember(text) : text;
        std::ofstream(dir_ + f.path, std::ios::binary) << bytes;
        written_.push_back(dir_ + f.path);
        return bytes.size();
    }
    void fifo(const std::string& name) {
        ASSERT_EQ(mkfifo((dir_ + name).c_str(), 0600), 0);
        written_.push_back(dir_ + name);
    }
    void link(const std::string& name, const std::string& target) {
        ASSERT_EQ(symlink(target.c_str(), (dir_ + name).c_str()), 0);
        written_.push_back(dir_ + name);
    }
    // `text` with every "$D/" standing for the directory.
    std::string expand(std::string text) const {
        for (std::size_t at; (at = text.find("$D/")) != std::string::npos;) text.replace(at, 3, dir_);
        return text;
    }

private:
    static constexpr const char* kHeader = "#VRML V2.0 utf8\n";
    std::string dir_;
    std::vector<std::string> written_;
};

} // namespace hpstest
