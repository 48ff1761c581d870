// A small XML well-formedness check for the pictures the program draws.
//
// It accepts what a plain SVG file needs (an XML declaration, elements with
// quoted attributes, text with the five named entities and character
// references, comments) and reports the first fault it finds.  It also
// collects every element with its attributes, so tests can count polygons
// and read their coordinates.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hpstest {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes; // entity references resolved
    std::string text;                              // direct text content
};

struct XmlCheck {
    bool wellFormed = false;
    std::string fault; // why not, with the byte offset
    std::vector<XmlElement> elements; // in document order
};

XmlCheck checkXml(const std::string& text);

} // namespace hpstest
