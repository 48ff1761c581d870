// What the tests of the hpsvrml program share: where the program and the
// files are, running it, and reading its output.
#pragma once

#include "Subprocess.h"

#include <sstream>
#include <string>
#include <vector>

#ifndef HPSVRML_EXE
#error "HPSVRML_EXE must name the program under test"
#endif

namespace hpstest {

inline const std::string kExe = HPSVRML_EXE;
inline const std::string kExamples = std::string(HPS_SOURCE_DIR) + "/examples/";
inline const std::string kData = std::string(HPS_TEST_DATA_DIR) + "/tools/data/";

inline RunResult runProgram(const std::vector<std::string>& args) { return run(kExe, args); }

inline bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

inline std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

} // namespace hpstest
