// Keyword lookup and token names, expanded from tokens.def.
//
// The scanner looks up every word it reads under NORMAL, so the keyword table
// is an open-addressing hash built at compile time: a word costs one hash of
// its length and end characters, usually one probe and one comparison.
#include "base/TokenCode.h"

#include <cstring>

namespace hpsvrml {
namespace {

struct Entry {
    const char* name;
    int32_t code;
};

constexpr Entry kKeywords[] = {
#define HPS_NODE_TYPE(name, code) {#name, code},
#define HPS_FIELD(name, code) {#name, code},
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

constexpr unsigned kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];
constexpr unsigned kSlots = 512; // a power of two, under half full
static_assert(kKeywordCount * 2 < kSlots, "keyword table too full");

constexpr unsigned length(const char* s) {
    unsigned n = 0;
    while (s[n]) ++n;
    return n;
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

struct KeywordIndex {
    int16_t slot[kSlots]; // index into kKeywords, -1 when empty
    uint8_t size[kKeywordCount];
};

constexpr KeywordIndex buildIndex() {
    KeywordIndex index{};
    for (unsigned i = 0; i < kSlots; ++i) index.slot[i] = -1;
    for (unsigned k = 0; k < kKeywordCount; ++k) {
        const unsigned n = length(kKeywords[k].name);
        index.size[k] = static_cast<uint8_t>(n);
        unsigned h = hashWord(kKeywords[k].name, n);
        while (index.slot[h & (kSlots - 1)] != -1) ++h;
        index.slot[h & (kSlots - 1)] = static_cast<int16_t>(k);
    }
    return index;
}

constexpr KeywordIndex kIndex = buildIndex();

} // namespace

int32_t keywordCode(const char* text, unsigned length) {
    if (length == 0) return 0;
    for (unsigned h = hashWord(text, length);; ++h) {
        const int k = kIndex.slot[h & (kSlots - 1)];
        if (k < 0) return 0;
        if (kIndex.size[k] == length && std::memcmp(kKeywords[k].name, text, length) == 0)
            return kKeywords[k].code;
    }
}

const char* tokenName(int32_t code) {
    for (const Entry& e : kAllTokens)
        if (e.code == code) return e.name;
    return nullptr;
}

} // namespace hpsvrml
