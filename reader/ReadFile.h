// The pieces of a read that the read entry and the reading of inlined files
// share.
#pragma once

#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include <hpsHAPTOS.h>

#include "builder/SceneBuilder.h"

namespace hpsvrml {

// The file at `path` opened for reading, or null (a directory too).
std::FILE* openForReading(const char* path);

// One run of scanner, parser and builder over `file` (at `path`), with a
// fresh builder: the scene, or null after a syntax error.  The error list is
// not emptied.  `inlines`, when given, receives the places of the scene's
// Inlines.  Running out of memory throws std::bad_alloc, to the read entry's
// one ending.
hpsSeparator* readOpenFile(std::FILE* file, const char* path, unsigned options, InlineList* inlines);

// Notes the place of an Inline whose file was read (or copied) into it, for
// the bake of exact transforms (ReadEntry.cpp).
void noteInlinePlace(const hpsSeparator* place);
// Notes the exact scales of the separators of `copy`, a clone of the grafted
// `original`, as those of the original are noted.
void copyExactNotes(const hpsNode& original, const hpsNode& copy);

// Fills the places of the Inlines of the file at `holder` with the scenes of
// the files they name, and theirs in turn, and the places of USE copies with
// copies of those scenes (InlineFiles.cpp).
void readInlines(const char* holder, const InlineList& inlines, unsigned options);

} // namespace hpsvrml
