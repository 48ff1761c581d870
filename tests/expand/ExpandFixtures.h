// Reading small files with and without hps_VRO_Protos, for the expansion
// suites: each file goes to a directory of this test process's own, and a
// read comes back as the builder suites' one-line scene summary and records.
#pragma once

#include <memory>
#include <string>

#include <hpsVRML.h>

namespace hpsexpandtest {

struct Read {
    std::unique_ptr<hpsSeparator> root;
    std::string summary; // hpsbuildertest::summarize, or "null"
    std::string errors;  // hpsbuildertest::describeErrors
    std::string out;     // the read's standard output
};

// Writes `text` as `name` in this process's directory; returns its path.
std::string writeFile(const std::string& name, const std::string& text);

Read readWith(const std::string& path, unsigned options);

// Writes and reads in one go (a name of its own for each call).
Read readText(const std::string& text, unsigned options = hps_VRO_Protos);

// "#VRML V2.0 utf8\n" + body.
std::string vrml(const std::string& body);

} // namespace hpsexpandtest
