// Helpers for the writer's tests (see WriterTestSupport.h).
#include "WriterTestSupport.h"

#include <hpsVRML.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace writertest {

namespace {

// Made on first use and removed with everything in it when the process ends.
struct ScratchFolder {
    std::string path;
    bool owned = false; // false: mkdtemp failed and the shared temp folder is used

    ScratchFolder() {
        std::string pattern = ::testing::TempDir() + "hps_writer_XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        owned = mkdtemp(buf.data()) != nullptr;
        path = owned ? std::string(buf.data()) : ::testing::TempDir() + ".";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (owned) std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& scratchDir() {
    static const ScratchFolder folder;
    return folder.path;
}

std::string scratchPath(const std::string& name) {
    return scratchDir() + "/" + name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<unreadable>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string headerText() {
    return std::string("#VRML V2.0 utf8\n\n#\n# This file is a VRML 2.0 image of a HAPTOS(R) ") +
           hpsGetVersion() + " scene graph.\n#\n\n";
}

std::string writeScene(hpsSeparator* root, const std::string& name, int* result) {
    const std::string path = scratchPath(name);
    *result = hpsWriteBogusVRMLFile(path.c_str(), root);
    return readFile(path);
}

} // namespace writertest
