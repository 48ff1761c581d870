// XML well-formedness for the program's SVG output (see XmlCheck.h).
#include "XmlCheck.h"

#include <cctype>

namespace hpstest {

namespace {

// Checks one XML text by recursive descent. A single cursor, i_, moves forward through the string:
// document takes an optional declaration, comments and one root element, and element calls itself
// for each child and adds what it reads to the result. A method that meets a fault returns false
// and its callers hand that straight up, while fault_ keeps the message. Elements collected before
// a fault stay in the result.
bool nameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }
bool nameChar(char c) {
    return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}

    XmlCheck parse() {
        XmlCheck r;
        r.wellFormed = document(r);
        r.fault = fault_;
        return r;
    }

private:
    bool fail(const std::string& why) {
        // The first message wins. The offset is the cursor's place at the time, so an unknown
        // reference is reported at its '&', not after it.
        if (fault_.empty()) fault_ = why + " at byte " + std::to_string(i_);
        return false;
    }
    // At the end of the text compare sees an empty range and the answer is false. It would throw
    // if i_ were ever past s_.size(), so i_ may only advance over characters known to be there.
    bool at(const char* lit) const { return s_.compare(i_, std::char_traits<char>::length(lit), lit) == 0; }
    void spaces() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool name(std::string& out) {
        if (i_ >= s_.size() || !nameStart(s_[i_])) return fail("name expected");
        std::size_t start = i_;
        while (i_ < s_.size() && nameChar(s_[i_])) ++i_;
        out = s_.substr(start, i_ - start);
        return true;
    }
    // Text or an attribute value up to `stop`, with references resolved.
    bool characters(char stop, std::string& out) {
        // Returns true both at `stop` and at the end of the text; callers must look at i_ to tell
        // which. With '<' as `stop` the loop ends before the check for '<', so that fault concerns
        // attribute values only.
        while (i_ < s_.size() && s_[i_] != stop) {
            char c = s_[i_];
            if (c == '<') return fail("'<' in text");
            if (c == '&') {
                std::size_t semi = s_.find(';', i_);
                if (semi == std::string::npos) return fail("unterminated reference");
                std::string ref = s_.substr(i_ + 1, semi - i_ - 1);
                // A numeric reference such as &#65; adds a single '?', whatever its number.
                if (ref == "amp") out += '&';
                else if (ref == "lt") out += '<';
                else if (ref == "gt") out += '>';
                else if (ref == "quot") out += '"';
                else if (ref == "apos") out += '\'';
                else if (ref.size() > 1 && ref[0] == '#') out += '?';
                else return fail("unknown reference &" + ref + ";");
                i_ = semi + 1;
                continue;
            }
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r')
                return fail("control character");
            out += c;
            ++i_;
        }
        return true;
    }
    bool misc() {
        for (;;) {
            spaces();
            if (at("<!--")) {
                std::size_t end = s_.find("-->", i_ + 4);
                if (end == std::string::npos) return fail("unterminated comment");
                i_ = end + 3;
            } else {
                return true;
            }
        }
    }
    bool element(XmlCheck& r, int depth) {
        // The root has depth 0, so 201 elements may nest. The limit keeps the recursion from using
        // up the stack.
        if (depth > 200) return fail("nesting too deep");
        if (!at("<")) return fail("'<' expected");
        ++i_;
        XmlElement e;
        if (!name(e.name)) return false;
        for (;;) {
            // Remembers where the last name or value ended: a="1"b="2" leaves the cursor unmoved
            // by spaces and is a fault. The two tag ends are tried first because they need no
            // space before them.
            std::size_t before = i_;
            spaces();
            if (at("/>")) {
                i_ += 2;
                r.elements.push_back(e);
                return true;
            }
            if (at(">")) {
                ++i_;
                break;
            }
            if (i_ == before) return fail("space expected before an attribute");
            std::string key, value;
            if (!name(key)) return false;
            spaces();
            if (!at("=")) return fail("'=' expected");
            ++i_;
            spaces();
            if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) return fail("quoted value expected");
            // The value ends only at the same kind of quote, so the other kind may stand inside
            // it.
            char quote = s_[i_++];
            if (!characters(quote, value)) return false;
            if (i_ >= s_.size()) return fail("unterminated attribute value");
            ++i_;
            if (e.attributes.count(key)) return fail("attribute " + key + " given twice");
            e.attributes[key] = value;
        }
        // An index, not a reference, because children push to the same vector and may move its
        // storage. Pushing before the children are read gives document order.
        std::size_t index = r.elements.size();
        r.elements.push_back(e);
        for (;;) {
            std::string text;
            if (!characters('<', text)) return false;
            // Text comes in pieces around children and comments: a<b/>c gives the outer element
            // "ac".
            r.elements[index].text += text;
            if (i_ >= s_.size()) return fail("unclosed element <" + e.name + ">");
            if (at("</")) {
                i_ += 2;
                std::string closing;
                if (!name(closing)) return false;
                if (closing != e.name) return fail("</" + closing + "> closes <" + e.name + ">");
                spaces();
                if (!at(">")) return fail("'>' expected");
                ++i_;
                return true;
            }
            if (at("<!--")) {
                if (!misc()) return false;
                continue;
            }
            if (!element(r, depth + 1)) return false;
        }
    }
    bool document(XmlCheck& r) {
        if (at("<?xml")) {
            std::size_t end = s_.find("?>");
            if (end == std::string::npos) return fail("unterminated declaration");
            i_ = end + 2;
        }
        if (!misc() || !element(r, 0) || !misc()) return false;
        // Only spaces and comments may follow the root, so a second root element ends up here.
        if (i_ != s_.size()) return fail("text after the root element");
        return true;
    }

    // Only a reference: the text must outlive the parser, as it does in checkXml's single
    // expression.
    const std::string& s_;
    std::size_t i_ = 0;
    std::string fault_;
};

} // namespace

XmlCheck checkXml(const std::string& text) { return Parser(text).parse(); }

} // namespace hpstest
