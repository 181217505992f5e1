/*
 * Parses a small subset of XML into a tree of elements and offers lookups on it. parseXml() runs a
 * Reader over the text; document() skips what may stand around the root, and element() calls
 * itself for each child, while one byte position moves forward through the input. The first
 * failure in an element records a message with that position and unwinds as false, so the caller
 * gets either a whole tree or none. The XmlElement lookups then work on the finished tree alone.
 */
#include "testhost/XmlDocument.h"

#include <charconv>

namespace qb::testhost {

namespace {

// Elements nest at most this deep; deeper input is refused rather than followed.
constexpr int kMaxDepth = 64;

// p_ never passes the end of s_, which the substr in startsWith() relies on, as it throws beyond
// the end. s_ only views the caller's text.
class Reader {
public:
    explicit Reader(std::string_view text)
        : s_(text)
    {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF")
            p_ = 3;
    }

    std::optional<XmlElement> document()
    {
        skipMisc();
        XmlElement root;
        if (!element(root, 0))
            return std::nullopt;
        skipMisc();
        if (p_ != s_.size())
            return fail("text after the root element");
        return root;
    }
    std::string error;

private:
    std::nullopt_t fail(const char* why)
    {
        // Only the first message is kept, so the innermost failure is the one reported.
        if (error.empty())
            error = why + std::string(" at byte ") + std::to_string(p_);
        return std::nullopt;
    }
    bool failed(const char* why)
    {
        fail(why);
        return false;
    }
    bool startsWith(std::string_view what) const { return s_.substr(p_, what.size()) == what; }
    void skipSpace()
    {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
            ++p_;
    }
    bool skipPast(std::string_view end)
    {
        const size_t at = s_.find(end, p_);
        if (at == std::string_view::npos)
            return false;
        p_ = at + end.size();
        return true;
    }
    // Comments, declarations and processing instructions between elements.
    bool skipMisc()
    {
        for (;;) {
            skipSpace();
            // Tested before "<!", which would match too and end the comment at the first ">"
            // inside it.
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return failed("comment without an end");
            } else if (startsWith("<?") || startsWith("<!")) {
                if (!skipPast(">"))
                    return failed("declaration without an end");
            } else {
                return true;
            }
        }
    }
    static bool nameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.' || c == ':';
    }
    // May return an empty string without moving; callers treat that as an error.
    std::string name()
    {
        const size_t start = p_;
        while (p_ < s_.size() && nameChar(s_[p_]))
            ++p_;
        return std::string(s_.substr(start, p_ - start));
    }
    // Needs a code up to 0x10FFFF, which text() checks. For 0xE9 the two-byte branch gives C3 A9,
    // for 0x20AC the three-byte one gives E2 82 AC.
    static void appendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | code >> 6));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | code >> 12));
            out.push_back(char(0x80 | (code >> 6 & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | code >> 18));
            out.push_back(char(0x80 | (code >> 12 & 0x3F)));
            out.push_back(char(0x80 | (code >> 6 & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    // Text up to stop, with entities decoded.
    bool text(char stop, std::string& out)
    {
        // On success p_ rests on stop, not past it, so the caller steps over it or inspects what
        // follows.
        while (p_ < s_.size() && s_[p_] != stop) {
            if (s_[p_] == '<' && stop == '"')
                return failed("'<' in an attribute");
            if (s_[p_] != '&') {
                out.push_back(s_[p_++]);
                continue;
            }
            const size_t end = s_.find(';', p_);
            // The ';' must come within 12 bytes, so a bare '&' can't swallow a long stretch of
            // text; "&#x10FFFF;" needs 9.
            if (end == std::string_view::npos || end - p_ > 12)
                return failed("bad entity");
            const std::string_view entity = s_.substr(p_ + 1, end - p_ - 1);
            p_ = end + 1;
            if (entity == "amp")
                out.push_back('&');
            else if (entity == "lt")
                out.push_back('<');
            else if (entity == "gt")
                out.push_back('>');
            else if (entity == "quot")
                out.push_back('"');
            else if (entity == "apos")
                out.push_back('\'');
            else if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x';
                unsigned code = 0;
                const char* first = entity.data() + (hex ? 2 : 1);
                const char* last = entity.data() + entity.size();
                auto [ptr, ec] = std::from_chars(first, last, code, hex ? 16 : 10);
                // ptr must reach last, so "&#12a;" is refused; "&#65;" and "&#x41;" both give 'A'.
                if (ec != std::errc() || ptr != last || code == 0 || code > 0x10FFFF)
                    return failed("bad character reference");
                appendUtf8(out, code);
            } else {
                return failed("unknown entity");
            }
        }
        return p_ < s_.size() || failed("text without an end");
    }
    static std::string trimmed(const std::string& t)
    {
        const size_t a = t.find_first_not_of(" \t\r\n");
        if (a == std::string::npos)
            return {};
        const size_t b = t.find_last_not_of(" \t\r\n");
        return t.substr(a, b - a + 1);
    }
    // Expects p_ on '<' and leaves it just after the element's end. On failure e may be half
    // filled, and document() drops the tree.
    bool element(XmlElement& e, int depth)
    {
        // The root is at depth 0, so 64 still passes and 65 is refused, which bounds the
        // recursion.
        if (depth > kMaxDepth)
            return failed("elements nested too deep");
        if (!startsWith("<"))
            return failed("no element");
        ++p_;
        e.name = name();
        if (e.name.empty())
            return failed("element without a name");
        for (;;) {
            skipSpace();
            if (startsWith("/>")) {
                p_ += 2;
                return true;
            }
            if (startsWith(">")) {
                ++p_;
                break;
            }
            std::string key = name();
            if (key.empty())
                return failed("bad attribute");
            skipSpace();
            if (!startsWith("="))
                return failed("attribute without a value");
            ++p_;
            skipSpace();
            if (!startsWith("\""))
                return failed("attribute value without quotes");
            ++p_;
            std::string value;
            if (!text('"', value))
                return false;
            ++p_;
            // A repeated attribute overwrites the earlier value.
            e.attributes[key] = std::move(value);
        }
        // Collects the text around children and comments in one string: " x", then a child, then
        // "y " end up as "xy" once trimmed.
        std::string own;
        for (;;) {
            if (!text('<', own))
                return false;
            if (startsWith("</")) {
                p_ += 2;
                if (name() != e.name)
                    return failed("end tag of another element");
                skipSpace();
                if (!startsWith(">"))
                    return failed("bad end tag");
                ++p_;
                e.text = trimmed(own);
                return true;
            }
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return failed("comment without an end");
                continue;
            }
            // Anything else is taken for a child, so CDATA and processing instructions inside an
            // element fail there for lack of a name.
            XmlElement child;
            if (!element(child, depth + 1))
                return false;
            e.children.push_back(std::move(child));
        }
    }

    std::string_view s_;
    size_t p_ = 0;
};

} // namespace

std::string XmlElement::attribute(const std::string& key, const std::string& fallback) const
{
    // The fallback stands in only for a missing attribute; one that is present but empty returns
    // empty.
    auto it = attributes.find(key);
    return it == attributes.end() ? fallback : it->second;
}

std::vector<int> XmlElement::integers(const std::string& key) const
{
    std::vector<int> out;
    const std::string text = attribute(key);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        int v = 0;
        const auto r = std::from_chars(p, end, v);
        // One bad item empties the whole result: "1,2" gives 1 and 2, and so does "1,2,", but "1,
        // 2" fails at the space.
        if (r.ec != std::errc() || (r.ptr < end && *r.ptr != ','))
            return {};
        out.push_back(v);
        p = r.ptr < end ? r.ptr + 1 : r.ptr;
    }
    return out;
}

// Finds the first match among direct children. The pointer leads into children, so it holds only
// while this element lives and that list is unchanged.
const XmlElement* XmlElement::child(std::string_view childName) const
{
    for (const XmlElement& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

std::optional<XmlElement> parseXml(std::string_view text, std::string* error)
{
    Reader reader(text);
    auto root = reader.document();
    // On success *error is left as it was.
    if (!root && error)
        *error = reader.error;
    return root;
}

} // namespace qb::testhost
