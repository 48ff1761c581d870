// Word lookup and token names, expanded from tokens.def.
//
// The scanner looks up every word it reads under NORMAL, so the keywords and
// the control words share one open-addressing hash built at compile time: a
// word costs one hash of its length and end characters, usually one probe and
// one comparison, whatever it turns out to be.
#include "base/TokenCode.h"

#include <cstring>

namespace hpsvrml {
namespace {

struct Entry {
    const char* name;
    int32_t code;
};

struct Word {
    const char* name;
    WordEntry entry;
};

constexpr Word kWords[] = {
#define HPS_NODE_TYPE(name, code) {#name, {code, ControlWord::None}},
#define HPS_FIELD(name, code) {#name, {code, ControlWord::None}},
#define HPS_CONTROL(word, meaning) {#word, {0, ControlWord::meaning}},
#include "base/tokens.def"
};

const Entry kAllTokens[] = {
#define HPS_PUNCT(name, code) {#name, code},
#define HPS_NODE_TYPE(name, code) {#name, code},
#define HPS_FIELD(name, code) {#name, code},
#define HPS_VALUE(name, code) {#name, code},
#define HPS_LIST_TYPE(name, code) {#name, code},
#include "base/tokens.def"
};

constexpr unsigned kWordCount = sizeof kWords / sizeof kWords[0];
constexpr unsigned kSlots = 512; // a power of two, under half full
static_assert(kWordCount * 2 < kSlots, "word table too full");

constexpr unsigned length(const char* s) {
    unsigned n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr bool sameWord(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Mixes the length with the first two and last two characters: keywords
// differ there far more often than in the middle.
constexpr unsigned hashWord(const char* s, unsigned n) {
    const auto c = [s](unsigned i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i])); };
    unsigned h = n * 0x9E3779B1u;
    h ^= c(0) * 0x85EBCA77u;
    h ^= c(n - 1) * 0xC2B2AE3Du;
    if (n > 2) h ^= (c(1) * 0x27D4EB2Fu) ^ (c(n - 2) * 0x165667B1u);
    return h ^ (h >> 15);
}

// What a probe compares (the size) and what a hit gives back, side by side.
struct Found {
    WordEntry entry;
    uint8_t size;
};

struct WordIndex {
    int16_t slot[kSlots]; // index into kWords, -1 when empty
    Found found[kWordCount];
};

// The slot of a word: the one that holds it already, or the empty one where
// it goes.
constexpr int16_t& slotOf(WordIndex& index, const char* name) {
    for (unsigned h = hashWord(name, length(name));; ++h) {
        int16_t& slot = index.slot[h & (kSlots - 1)];
        if (slot == -1 || sameWord(kWords[slot].name, name)) return slot;
    }
}

// A word listed twice (PointSet: a node type and a control word) has one
// slot, which holds its keyword code and its control meaning.
constexpr WordIndex buildIndex() {
    WordIndex index{};
    for (unsigned i = 0; i < kSlots; ++i) index.slot[i] = -1;
    for (unsigned k = 0; k < kWordCount; ++k) {
        const Word& w = kWords[k];
        int16_t& slot = slotOf(index, w.name);
        if (slot == -1) {
            slot = static_cast<int16_t>(k);
            index.found[k] = {w.entry, static_cast<uint8_t>(length(w.name))};
            continue;
        }
        WordEntry& both = index.found[slot].entry;
        if (w.entry.code) both.code = w.entry.code;
        if (w.entry.control != ControlWord::None) both.control = w.entry.control;
    }
    return index;
}

constexpr WordIndex kIndex = buildIndex();

} // namespace

WordEntry lookupWord(const char* text, unsigned length) {
    if (length == 0) return {0, ControlWord::None};
    for (unsigned h = hashWord(text, length);; ++h) {
        const int k = kIndex.slot[h & (kSlots - 1)];
        if (k < 0) return {0, ControlWord::None};
        const Found& f = kIndex.found[k];
        if (f.size == length && std::memcmp(kWords[k].name, text, length) == 0) return f.entry;
    }
}

const char* tokenName(int32_t code) {
    for (const Entry& e : kAllTokens)
        if (e.code == code) return e.name;
    return nullptr;
}

} // namespace hpsvrml
