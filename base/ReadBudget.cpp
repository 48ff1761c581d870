// The read's output budget (ReadBudget.h).
#include "base/ReadBudget.h"

#include <limits>
#include <set>
#include <utility>

#include "base/Messages.h"

namespace hpsvrml {

namespace {

constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();

// Dividing first tells whether the product would wrap without computing it; b is tested before
// that so a zero factor never divides and gives 0.
std::size_t timesSaturated(std::size_t a, std::size_t b) { return b != 0 && a > kMost / b ? kMost : a * b; }
std::size_t plusSaturated(std::size_t a, std::size_t b) { return a > kMost - b ? kMost : a + b; }

struct Budget {
    // These outlast startReadBudget, which resets every other member; only setBudgetFigure and
    // restoreBudgetFigures change them.
    BudgetFigure figures[kBudgetedKinds] = {kBudgetFigures[0], kBudgetFigures[1], kBudgetFigures[2]};
    std::size_t charged[kBudgetedKinds] = {};
    std::size_t inputBytes = 0;
    std::set<std::pair<dev_t, ino_t>> filesCounted;
    std::size_t scale = 1;
    bool spent = false;
};
Budget gBudget;

const char* unitOf(Budgeted what) {
    switch (what) {
    case Budgeted::Triangles: return msg::BudgetTriangles;
    case Budgeted::PrototypeText: return msg::BudgetPrototypeText;
    case Budgeted::InlinedBytes: return msg::BudgetInlinedBytes;
    }
    return "";
}

[[noreturn]] void passBudget(Budgeted what, const char* node, int line) {
    // Set before the message is built, so the flag holds even if allocating the string throws
    // instead.
    gBudget.spent = true;
    throw OverBudget{std::string(node ? node : "") + msg::PastBudget + std::to_string(budgetOf(what)) + unitOf(what), line,
                     false};
}

} // namespace

void startReadBudget(bool large) {
    for (std::size_t& c : gBudget.charged) c = 0;
    gBudget.inputBytes = 0;
    gBudget.filesCounted.clear();
    gBudget.scale = large ? kLargeBudgetFactor : 1;
    gBudget.spent = false;
}

void countInputFile(dev_t device, ino_t inode, std::size_t size) {
    // The set is keyed by device and inode, so a file reached by two paths adds its size once.
    if (gBudget.filesCounted.emplace(device, inode).second)
        gBudget.inputBytes = plusSaturated(gBudget.inputBytes, size);
}

// With the default Triangles figure and 1000 input bytes this gives 4194304 + 4 * 1000 = 4198304,
// or 67172864 when the scale is 16.
std::size_t budgetOf(Budgeted what) {
    const BudgetFigure& f = gBudget.figures[static_cast<int>(what)];
    const std::size_t grown = plusSaturated(f.floor, timesSaturated(f.perInputByte, gBudget.inputBytes));
    return timesSaturated(grown, gBudget.scale);
}

void checkBudget(Budgeted what, std::size_t amount, const char* node, int line) {
    const std::size_t used = gBudget.charged[static_cast<int>(what)];
    const std::size_t budget = budgetOf(what);
    // Testing used first keeps the unsigned subtraction from wrapping; an amount equal to what is
    // left still passes.
    if (used > budget || amount > budget - used) passBudget(what, node, line);
}

void chargeBudget(Budgeted what, std::size_t amount, const char* node, int line) {
    checkBudget(what, amount, node, line);
    // Reached only when the check did not throw, so the sum stays within the budget and cannot
    // overflow.
    gBudget.charged[static_cast<int>(what)] += amount;
}

bool readBudgetSpent() { return gBudget.spent; }

// Charges already made stay, so a figure lowered below them makes the next check throw, even for
// an amount of 0.
void setBudgetFigure(Budgeted what, BudgetFigure figure) { gBudget.figures[static_cast<int>(what)] = figure; }

void restoreBudgetFigures() {
    for (int i = 0; i < kBudgetedKinds; ++i) gBudget.figures[i] = kBudgetFigures[i];
}

} // namespace hpsvrml
