// Word lookup and token names, expanded from tokens.def.
//
// The scanner looks up every word it reads under NORMAL, so the keywords and
// the control words share one open-addressing hash built at compile time: a
// word costs one hash of its length and end characters, usually one probe and
// one comparison, whatever it turns out to be.
#include "base/TokenCode.h"

#include <cstdint>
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
#define HPS_FIELD_ALIAS(word, field) {#word, {tok::field, ControlWord::None}},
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
constexpr unsigned kSlotBits = 10;
constexpr unsigned kSlots = 1u << kSlotBits; // under a quarter full: most words find theirs at once
static_assert(kWordCount * 4 < kSlots, "word table too full");

constexpr unsigned length(const char* s) {
    unsigned n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr bool sameWord(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Mixes the length with the first two and last two characters (keywords
// differ there far more often than in the middle): the four bytes side by
// side, one product, whose top bits pick the slot.
constexpr unsigned hashWord(const char* s, unsigned n) {
    const auto c = [s](unsigned i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i])); };
    const unsigned ends = n > 1 ? c(0) | c(1) << 8 | c(n - 2) << 16 | c(n - 1) << 24 : c(0);
    return ((ends ^ n * 0x9E3779B1u) * 0x85EBCA77u) >> (32 - kSlotBits);
}

constexpr unsigned longestWord() {
    unsigned n = 0;
    for (const Word& w : kWords) n = length(w.name) > n ? length(w.name) : n;
    return n;
}

// Room for each name in its entry, so that a probe compares the word with
// what sits next to its size, a piece at a time and with no call.
constexpr unsigned kNameRoom = longestWord();

// What a probe compares (the size, then the text) and what a hit gives back,
// side by side.
struct Found {
    WordEntry entry;
    uint8_t size;
    char name[kNameRoom];
};

struct WordIndex {
    int16_t slot[kSlots]; // index into found, -1 when empty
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
            Found& f = index.found[k];
            f.entry = w.entry;
            f.size = static_cast<uint8_t>(length(w.name));
            for (unsigned i = 0; i < f.size; ++i) f.name[i] = w.name[i];
            continue;
        }
        WordEntry& both = index.found[slot].entry;
        if (w.entry.code) both.code = w.entry.code;
        if (w.entry.control != ControlWord::None) both.control = w.entry.control;
    }
    return index;
}

constexpr WordIndex kIndex = buildIndex();

inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint32_t load4(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The n characters at `text` against a name of the same size.  Only those n
// are read from `text` (it may end right after them): whole pieces, the last
// one overlapping the one before it.
inline bool sameText(const char* name, const char* text, unsigned n) {
    if (n >= 8) {
        for (unsigned i = 0; i + 8 < n; i += 8)
            if (load8(name + i) != load8(text + i)) return false;
        return load8(name + n - 8) == load8(text + n - 8);
    }
    if (n >= 4) return load4(name) == load4(text) && load4(name + n - 4) == load4(text + n - 4);
    return name[0] == text[0] && name[n / 2] == text[n / 2] && name[n - 1] == text[n - 1];
}

} // namespace

WordEntry lookupWord(const char* text, unsigned length) {
    if (length == 0 || length > kNameRoom) return {0, ControlWord::None};
    for (unsigned h = hashWord(text, length);; ++h) {
        const int k = kIndex.slot[h & (kSlots - 1)];
        if (k < 0) return {0, ControlWord::None};
        const Found& f = kIndex.found[k];
        if (f.size == length && sameText(f.name, text, length)) return f.entry;
    }
}

const char* tokenName(int32_t code) {
    for (const Entry& e : kAllTokens)
        if (e.code == code) return e.name;
    return nullptr;
}

} // namespace hpsvrml
