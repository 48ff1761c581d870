// Helpers for the writer's tests (see WriterTestSupport.h).
#include "WriterTestSupport.h"

#include <hpsVRML.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace writertest {

const std::string& scratchDir() {
    static const std::string dir = [] {
        std::string pattern = ::testing::TempDir() + "hps_writer_XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        const char* made = mkdtemp(buf.data());
        return std::string(made ? made : ::testing::TempDir().c_str());
    }();
    return dir;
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
