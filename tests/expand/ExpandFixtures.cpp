/*
 * Puts small VRML texts on disk and turns each read into strings a test can compare. readText
 * picks a fresh file name, writeFile stores the text in this process's directory, and readWith
 * reads it and gathers the scene, its summary, the error records and the console output.
 */
#include "ExpandFixtures.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "builder/SceneSummary.h"

namespace hpsexpandtest {

namespace {

// CTest runs test cases in parallel processes: the pid keeps their files apart.
std::string directory() {
    // A static initializer, so the directory is made once, on first use.
    static const std::string dir = [] {
        std::string d = testing::TempDir() + "hps_expand_" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        return d + "/";
    }();
    return dir;
}

} // namespace

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = directory() + name;
    // With an empty name the path is the directory itself: the open fails, nothing is written, and
    // the caller still gets the directory's path.
    std::ofstream f(path, std::ios::binary);
    f << text;
    return path;
}

Read readWith(const std::string& path, unsigned options) {
    Read r;
    testing::internal::CaptureStdout();
    r.root.reset(hpsReadVRMLFileWithOptions(path.c_str(), options));
    r.out = testing::internal::GetCapturedStdout();
    r.errors = hpsbuildertest::describeErrors();
    r.summary = r.root ? hpsbuildertest::summarize(r.root.get()) : "null";
    return r;
}

Read readText(const std::string& text, unsigned options) {
    static int counter = 0;
    return readWith(writeFile("case" + std::to_string(counter++) + ".wrl", text), options);
}

std::string vrml(const std::string& body) { return "#VRML V2.0 utf8\n" + body; }

} // namespace hpsexpandtest
