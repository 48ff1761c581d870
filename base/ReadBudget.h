// The read's output budget: how much one read may make of its input.
//
// A few bytes of VRML can ask for far more than they hold: an Extrusion of
// n cross-section points along m spine points makes 2nm triangles, a PROTO
// instance copies its defaults, strings included, and every Inline of the
// same file reads it again.  Like the amplification limits of XML parsers,
// each of these is counted against a budget of its own: a floor, so that a
// small file can still do a lot, plus a factor times the bytes of the files
// the read has opened so far (the file itself, each inlined file and each
// EXTERNPROTO file once, by their sizes on disk).  The figures are stated
// here and nowhere else; hps_VRO_LargeBudget multiplies them all.
//
// A charge beyond its budget throws OverBudget, which ends the read as
// running out of memory does: the partial scene is destroyed, the read
// returns null, and one record names the node and the budget it passed.
//
// Like the rest of the reader's state the budget is process-wide: the read
// entry starts it, under the API lock.
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace hpsvrml {

// What the budget counts.
enum class Budgeted {
    Triangles,     // every mesh triangle a read builds (USE copies aside)
    PrototypeText, // bytes of text PROTO expansion writes for instances
    InlinedBytes,  // bytes of the files Inlines read, each time one is read
};
constexpr int kBudgetedKinds = 3;

// A budget: floor + perInputByte x the bytes of the files opened so far.
struct BudgetFigure {
    std::size_t floor;
    std::size_t perInputByte;
};

// The figures, in the order of Budgeted.
//   Triangles: 2^22 (4 million, about 200 MB of mesh) and 4 per byte.  A
//     face set's text takes at least 8 bytes per triangle, a polygon's 2
//     per corner, an ElevationGrid's 2 per cell of two triangles: text of
//     any kind fits with room to spare; only an Extrusion (a product of two
//     lists) and the meshes that exact transforms make of primitives give
//     more per byte, and small ones fit under the floor.
//   PrototypeText: 64 MiB and 16 per byte.  Prototype libraries are made to
//     be used many times, but a body or a default copied into each of
//     thousands of instances stays well under it.
//   InlinedBytes: 64 MiB and 16 per byte: a world of distinct files reads
//     each once, within 1 per byte, and a file inlined a few dozen times
//     (a tree in a forest) still fits.
inline constexpr BudgetFigure kBudgetFigures[kBudgetedKinds] = {
    {std::size_t(1) << 22, 4},
    {std::size_t(1) << 26, 16},
    {std::size_t(1) << 26, 16},
};
// hps_VRO_LargeBudget multiplies every floor and factor by this.
inline constexpr std::size_t kLargeBudgetFactor = 16;

// The most the USE copies of one read may cost (SceneBuilder.h), beside the
// budget: a copy doubles what it copies, so its bound is fixed, not grown by
// the input.
inline constexpr std::size_t kUseCopyLimit = std::size_t(1) << 23;

// Thrown by a charge beyond its budget.  `message` and `line` are the
// record's; `recorded` once the record is in the list (an inlined file's
// parse made it), when the read only has to end.
struct OverBudget {
    std::string message;
    int line = -1;
    bool recorded = false;
};

// A new read: nothing charged, no file counted; `large` for
// hps_VRO_LargeBudget.
void startReadBudget(bool large);

// Counts a file the read opened, once per file however often it is opened.
void countInputFile(dev_t device, ino_t inode, std::size_t size);

// The budget of `what` as it stands now.
std::size_t budgetOf(Budgeted what);

// Charges `amount` of `what`, made by `node` (the record's "node: " part)
// on `line`; throws OverBudget when that passes the budget, having charged
// nothing.
void chargeBudget(Budgeted what, std::size_t amount, const char* node, int line);
// The same check without the charge, for output that is about to be made
// and must not be made at all when it cannot fit.
void checkBudget(Budgeted what, std::size_t amount, const char* node, int line);

// True once a charge of this read passed its budget.
bool readBudgetSpent();

// For tests and the fuzzer, which keep their runs small: the figure of
// `what` until restoreBudgetFigures().
void setBudgetFigure(Budgeted what, BudgetFigure figure);
void restoreBudgetFigures();

} // namespace hpsvrml
