// The local files a read opens besides the one it is given: those that
// Inline and EXTERNPROTO urls name.
//
// A url entry only ever names a local file: a path, relative to the
// directory of the file holding the url unless it begins with "/", or a
// file: url of one (file:name, file:/path, file:///path,
// file://localhost/path; the scheme in any case).  Any other scheme is never
// fetched, a fragment ("#name") is no part of the path, and nothing else in
// the url is expanded.
//
// Such a file is opened only when it is a regular file (a device is never
// opened at all, since opening some of them does something; a FIFO could
// hold the read up for ever) and, when a file root is set, when it lies in
// that directory tree once every symbolic link is resolved.  Two paths name
// the same file when their device and inode are the same.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace hpsvrml {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
    bool operator<(const FileId& o) const { return device != o.device ? device < o.device : inode < o.inode; }
};

// The local path that `url` names for a file at `holder`, "" when it names
// none (another scheme, another host, nothing but a fragment).
std::string localPathOf(std::string_view url, const std::string& holder);

// What follows the '#' of `url`, "" when there is none.
std::string_view urlFragment(std::string_view url);

enum class LocalFileStatus {
    Found,       // a regular file, inside the file root when one is set
    NotFound,    // no such file, or one that is no regular file
    OutsideRoot, // a file outside the file root
};

// Whether `path` names a file the read may open, and which one, without
// opening anything.
LocalFileStatus findLocalFile(const std::string& path, FileId& id);

// Opens the file `path` names when findLocalFile finds it (`file` is then
// the caller's to close).  The opening cannot block, and a file that is no
// longer regular once open is closed again.
LocalFileStatus openLocalFile(const std::string& path, std::FILE*& file, FileId& id);

// Confines the files above to the tree of `directory` (symbolic links
// resolved now); null lets them lie anywhere.  False when `directory` is no
// directory: then no file lies inside, so none is opened.
bool setFileRoot(const char* directory);

// How often openLocalFile has opened a file, in this process (tests count
// the opens of a read with it).
std::size_t localFileOpens();

// Whether `start`, the first bytes of a file (decompressed), begin with the
// VRML 2.0 header "#VRML V2.0 utf8", after an optional UTF-8 byte order
// mark.  kHeaderProbeBytes bytes are enough to decide.
bool beginsWithVrmlHeader(std::string_view start);
constexpr std::size_t kHeaderProbeBytes = 3 + 15;

enum class HeaderCheck { Vrml, NotVrml, Unreadable };
// Reads the first bytes of `file` (gzip inflated) and goes back to its start:
// Unreadable when they cannot be read (damaged compressed data), or the file
// cannot go back.
HeaderCheck checkVrmlHeader(std::FILE* file);

} // namespace hpsvrml
