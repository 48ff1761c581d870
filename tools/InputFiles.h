// The files a batch command reads: its operands, with each directory
// replaced by the VRML files under it.
#pragma once

#include <string>
#include <vector>

namespace hpscli {

struct InputFile {
    std::string path;
    std::string relative; // below the directory operand it was found in, else the file's own name
};

// True for names ending in .wrl, .wrl.gz or .wrz (in any case).
bool isVrmlName(const std::string& name);

// Operands in order; a directory gives its VRML files, searched
// recursively and sorted by path so that runs list them alike.
std::vector<InputFile> expandOperands(const std::vector<std::string>& operands);

} // namespace hpscli
