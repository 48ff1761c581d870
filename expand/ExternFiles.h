// Where an EXTERNPROTO's urls lead: local files only.
//
// A url names a file relative to the directory of the file that holds the
// EXTERNPROTO, or an absolute one, with or without "file:".  Any other scheme
// (http:, urn:, ...) is never fetched: it leads nowhere.  Only regular files
// are opened, so a url naming a device or a pipe cannot block or change
// anything by being read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hpsvrml {

class InputSource;

namespace expand {

struct UrlTarget {
    std::string path;      // the local file
    std::string protoName; // after '#', "" for none
};

// The file and prototype that `url` (a string token, quotes and all) names,
// for an EXTERNPROTO in the file at `holder`; false for a network url.
bool localTarget(std::string_view url, const std::string& holder, UrlTarget& out);

// Every byte `input` serves (gzip inflated), NUL bytes included; it stops
// once more than `max` have come.
std::string readAll(InputSource& input, std::size_t max = ~std::size_t(0));

// A file of prototypes larger than this (inflated) is taken as unreadable:
// a url may name a file that never ends, such as one of the kernel's.
constexpr std::size_t kMaxLibraryBytes = std::size_t(64) << 20;

// The text of the regular file at `path`; false when it cannot be read, or
// when it holds a NUL byte (it is no VRML text then).
bool readLocalFile(const std::string& path, std::string& text);

// A name for the file at `path` that is the same for every way of spelling it
// (the path itself when the file cannot be resolved).
std::string canonicalPath(const std::string& path);

} // namespace expand
} // namespace hpsvrml
