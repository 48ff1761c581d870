// Helpers for the writer's tests: a private scratch folder, whole-file reads
// and the header text every written file starts with.
#pragma once

#include <hpsHAPTOS.h>

#include <memory>
#include <string>

namespace writertest {

// A folder of its own for this test process, made on first use and removed
// at exit.
const std::string& scratchDir();
// scratchDir() + "/" + name.
std::string scratchPath(const std::string& name);

// The whole file, or "<unreadable>" when it cannot be opened.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// The six header lines as written for this host version.
std::string headerText();

// Writes `root` to a scratch file named `name`; `result` receives the return
// value of hpsWriteBogusVRMLFile.  Gives the file's whole text.
std::string writeScene(hpsSeparator* root, const std::string& name, int* result);

// Owning handle for a scene root.
using Scene = std::unique_ptr<hpsSeparator>;

} // namespace writertest
