// Locale-independent number formatting and text escaping (see TextFormat.h).
#include "TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace hpscli {

void appendNumber(std::string& out, double v, int digits) {
    // The comparison is true for both zeros, so the assignment drops only the sign.
    if (v == 0.0) v = 0.0; // folds -0 into 0
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    // A result that does not fit the buffer, possible only with a very large digits, appends
    // nothing.
    out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

std::string plural(long long n, const char* word) {
    const std::string w = word;
    // Only a final h or s takes "es", so "mesh" gives "3 meshes"; zero counts as plural, as in "0
    // files".
    const bool sibilant = !w.empty() && (w.back() == 'h' || w.back() == 's');
    return std::to_string(n) + " " + w + (n == 1 ? "" : (sibilant ? "es" : "s"));
}

std::string number(double v, int digits) {
    std::string s;
    appendNumber(s, v, digits);
    return s;
}

void appendFixed(std::string& out, double v, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // Fixed notation spells out every integer digit, so a value such as 1e300 overflows the buffer
    // and is written as 0.
    if (r.ec != std::errc()) {
        out += '0';
        return;
    }
    char* end = r.ptr;
    bool hasPoint = false;
    for (char* p = buf; p < end; ++p) hasPoint |= (*p == '.');
    // Zeros are stripped only behind a point; without this test 100 at no decimals would shrink to
    // 1. With two decimals, 3 goes from "3.00" to "3." to "3", and -0.001 from "-0.00" to "-0",
    // which the last test turns into "0".
    if (hasPoint) {
        while (end > buf && end[-1] == '0') --end;
        if (end > buf && end[-1] == '.') --end;
    }
    // "-0" after rounding a tiny negative value
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
        out += '0';
        return;
    }
    out.append(buf, end);
}

void appendTriple(std::string& out, double x, double y, double z) {
    appendNumber(out, x);
    out += ' ';
    appendNumber(out, y);
    out += ' ';
    appendNumber(out, z);
}

bool parseInt(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    int v = 0;
    auto r = std::from_chars(first, last, v);
    // Overflow sets ec, and "12x" stops short of last; either way out keeps its old value.
    if (r.ec != std::errc() || r.ptr != last || text.empty()) return false;
    out = v;
    return true;
}

std::string printable(const char* text, std::size_t maxBytes) {
    static const char hex[] = "0123456789abcdef";
    std::string s;
    if (!text) return s;
    std::size_t n = 0;
    for (const char* p = text; *p; ++p, ++n) {
        // Tested before the byte is added, so a text of exactly maxBytes gets no dots. The limit
        // counts input bytes; an escaped one takes four characters of output.
        if (n == maxBytes) {
            s += "...";
            break;
        }
        // With a signed char, bytes from 0x80 up would be negative and pass for control
        // characters.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f) {
            s += "\\x";
            s += hex[c >> 4];
            s += hex[c & 15];
        } else {
            s += static_cast<char>(c);
        }
    }
    return s;
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    // 0xc0 and 0xc1 could only begin overlong forms, so they are refused here.
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xc0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        cp = (cp << 6) | (d & 0x3f);
    }
    // overlong forms, surrogates and values past U+10FFFF
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return len;
}

} // namespace

std::string xmlText(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = utf8Length(text, i);
        if (len == 0 || (c < 0x20 && c != '\t') || c == 0x7f) {
            s += '?';
            // Only one byte is skipped, so a broken sequence cannot swallow a following '<', which
            // still gets escaped.
            ++i;
            continue;
        }
        switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        case '\'': s += "&apos;"; break;
        default: s.append(text, i, len); break;
        }
        i += len;
    }
    return s;
}

} // namespace hpscli
