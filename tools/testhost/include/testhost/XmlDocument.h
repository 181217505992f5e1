#pragma once
// A small reader of the XML that modules hand the host (skin descriptions, translation
// tables): elements with attributes, their text and children. Comments, declarations and
// processing instructions are skipped; the five predefined entities and numeric character
// references are decoded. Anything else malformed makes the whole document fail.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::testhost {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text; // the element's own text, UTF-8, trimmed
    std::vector<XmlElement> children;

    // The attribute's value, or fallback.
    std::string attribute(const std::string& key, const std::string& fallback = {}) const;
    // The attribute as comma-separated integers ("left,top,width,height"); empty when it is
    // missing or does not read.
    std::vector<int> integers(const std::string& key) const;
    // The first child of that name, or null.
    const XmlElement* child(std::string_view childName) const;
};

// The root element of the text (UTF-8, a byte-order mark allowed), or nullopt with a reason.
std::optional<XmlElement> parseXml(std::string_view text, std::string* error = nullptr);

} // namespace qb::testhost
