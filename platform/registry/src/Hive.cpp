/*
 * Converts a tree of keys and values to the text of a hive file and back. The writer walks depth
 * first, giving each key a line with its full path, followed by its value lines and then its
 * subkeys. The reader goes line by line: a key line selects the current key, and the value lines
 * after it fill that key. Lookups and the reader share one case folding for map slots, so names
 * differing only in ASCII case meet in one entry. Parsing fills the caller's tree as it goes, so
 * after a failure the tree may be partly filled.
 */
#include "Hive.h"

#include <charconv>
#include <set>
#include <vector>

#include "registry/Registry.h"
#include "text/Ascii.h"
#include "text/Utf.h"

namespace qb::registry {

namespace {
// Written first and compared whole on reading, so changing this text makes existing files
// unreadable.
constexpr std::string_view kHeader = "qb318-registry 1";
constexpr std::string_view kEnd = "end";
} // namespace

// Gives the map key only; the spelling to show stays in the entry's name. Letters outside ASCII
// are not folded, so É and é remain two names.
std::u16string foldName(std::u16string_view name)
{
    return text::asciiLower(name);
}

// The pointer is borrowed: the parent's map owns the child, and removing the entry ends its life.
Key* Key::child(std::u16string_view n) const
{
    auto it = children.find(foldName(n));
    return it == children.end() ? nullptr : it->second.get();
}

Key& Key::childOrNew(std::u16string_view n, bool* created)
{
    // Indexing inserts a null pointer for an unknown name, so a null slot means the key is new. An
    // existing key keeps its first spelling: asking for FOO after Foo returns the key named Foo.
    auto& slot = children[foldName(n)];
    if (created)
        *created = !slot;
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = n;
    }
    return *slot;
}

const Value* Key::value(std::u16string_view n) const
{
    auto it = values.find(foldName(n));
    return it == values.end() ? nullptr : &it->second;
}

// ---- writing ----------------------------------------------------------------------

namespace {

void appendHex4(std::string& out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(digits[(v >> shift) & 0xF]);
}

// Plain text is gathered into runs and converted to UTF-8 a run at a time; each escape ends the
// run before it and starts a new one after it.
void appendQuoted(std::string& out, std::u16string_view s)
{
    out.push_back('"');
    size_t runStart = 0;
    auto flush = [&](size_t end) {
        if (end > runStart)
            out += text::utf16ToUtf8(s.substr(runStart, end - runStart));
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            ++i; // a whole pair stays in the UTF-8 run
            continue;
        }
        const char* esc = c == u'"' ? "\\\""
            : c == u'\\'            ? "\\\\"
            : c == u'\n'            ? "\\n"
            : c == u'\r'            ? "\\r"
            : c == u'\t'            ? "\\t"
                                    : nullptr;
        if (!esc && c >= 0x20 && c != 0x7F && !high && !low)
            continue;
        flush(i);
        if (esc)
            out += esc;
        else
            appendHex4(out, c);
        runStart = i + 1;
    }
    flush(s.size());
    out.push_back('"');
}

// path holds the keys from below the root down to this one; for the root it is empty and the line
// is just the word key. Keys without values still get a line, otherwise they would vanish on
// reading.
void writeKey(std::string& out, const Key& key, std::vector<const Key*>& path)
{
    out += "key";
    for (const Key* k : path) {
        out.push_back(' ');
        appendQuoted(out, k->name);
    }
    out.push_back('\n');
    for (const auto& [folded, v] : key.values) {
        out += "value ";
        appendQuoted(out, v.name);
        // Anything that is not REG_DWORD is written as text.
        if (v.type == REG_DWORD) {
            out += " dword ";
            out += std::to_string(v.number);
        } else {
            out += " sz ";
            appendQuoted(out, v.text);
        }
        out.push_back('\n');
    }
    for (const auto& [folded, child] : key.children) {
        // Push and pop must stay paired, or the following siblings would be written under the
        // wrong parent.
        path.push_back(child.get());
        writeKey(out, *child, path);
        path.pop_back();
    }
}

} // namespace

std::string serializeHive(const Key& root)
{
    std::string out(kHeader);
    out.push_back('\n');
    std::vector<const Key*> path;
    writeKey(out, root, path);
    out += kEnd;
    out.push_back('\n');
    return out;
}

// ---- reading ----------------------------------------------------------------------

namespace {

// A cursor over one line that only moves forward. It keeps a view, so the line's text must outlive
// it.
class LineParser {
public:
    explicit LineParser(std::string_view line)
        : s_(line)
    {
    }

    bool atEnd() const { return pos_ == s_.size(); }

    // Consumes the single space that separates tokens.
    bool separator()
    {
        if (pos_ < s_.size() && s_[pos_] == ' ') {
            ++pos_;
            return true;
        }
        return false;
    }

    // Stops before the space without consuming it, and returns an empty word at a space or the end
    // of the line.
    std::string_view word()
    {
        const size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ')
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // A quoted text; false with error set when malformed.
    bool quoted(std::u16string& out, std::string& error)
    {
        out.clear();
        if (pos_ >= s_.size() || s_[pos_] != '"') {
            error = "expected a quoted text";
            return false;
        }
        ++pos_;
        size_t runStart = pos_;
        // Converts the bytes from runStart up to, but not including, pos_. It therefore has to run
        // before pos_ steps over a closing quote or backslash.
        auto flush = [&]() {
            if (pos_ > runStart) {
                auto run = text::utf8ToUtf16Strict(s_.substr(runStart, pos_ - runStart));
                if (!run) {
                    error = "invalid UTF-8 in a quoted text";
                    return false;
                }
                out += *run;
            }
            return true;
        };
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '"') {
                if (!flush())
                    return false;
                ++pos_;
                return true;
            }
            // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and
            // have them refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                error = "control character in a quoted text";
                return false;
            }
            if (c != '\\') {
                ++pos_;
                continue;
            }
            if (!flush())
                return false;
            if (++pos_ >= s_.size()) {
                error = "unfinished escape";
                return false;
            }
            const char e = s_[pos_++];
            switch (e) {
            case '"':
            case '\\':
                out.push_back(static_cast<char16_t>(e));
                break;
            case 'n':
                out.push_back(u'\n');
                break;
            case 'r':
                out.push_back(u'\r');
                break;
            case 't':
                out.push_back(u'\t');
                break;
            case 'u': {
                unsigned v = 0;
                // The length test comes first so that from_chars never reads past the line. All
                // four characters must be consumed: 00G1 stops at G and is refused. Lone
                // surrogates are accepted, since the writer produces them.
                if (s_.size() - pos_ < 4
                    || std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, v, 16).ptr
                        != s_.data() + pos_ + 4) {
                    error = "bad \\u escape";
                    return false;
                }
                out.push_back(static_cast<char16_t>(v));
                pos_ += 4;
                break;
            }
            default:
                error = "unknown escape";
                return false;
            }
            // The next run begins after the whole escape, so its source characters are not copied
            // as text.
            runStart = pos_;
        }
        error = "unterminated quoted text";
        return false;
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

bool validKeyName(std::u16string_view name)
{
    // A backslash separates path components in the registry calls, so a name containing one could
    // not be addressed.
    return !name.empty() && name.size() <= kMaxKeyNameLength && name.find(u'\\') == std::u16string_view::npos;
}

std::string parseKeyLine(LineParser& p, Key& root, std::set<const Key*>& listed, Key*& current)
{
    Key* key = &root;
    size_t depth = 0;
    std::string error;
    while (p.separator()) {
        std::u16string name;
        if (!p.quoted(name, error))
            return error;
        if (!validKeyName(name))
            return "invalid key name";
        // Checked before the key is created; the limit also bounds the recursion in writeKey for
        // trees read from a file.
        if (++depth > kMaxDepth)
            return "keys nested too deeply";
        // Missing parents are created on the way, so a child's line may precede its parent's.
        key = &key->childOrNew(name);
    }
    if (!p.atEnd())
        return "unexpected text after the key path";
    // Only the key a line ends on counts as listed, so a parent created implicitly may still have
    // its own line later. Paths "A" and "a" reach the same key and count as a repeat.
    if (!listed.insert(key).second)
        return "key listed twice";
    current = key;
    return {};
}

std::string parseValueLine(LineParser& p, Key* current)
{
    if (!current)
        return "value before any key";
    std::string error;
    Value v;
    // error is still empty when the separator was missing; otherwise it holds the reason from
    // quoted.
    if (!p.separator() || !p.quoted(v.name, error))
        return error.empty() ? "expected a value name" : error;
    if (v.name.size() > kMaxValueNameLength)
        return "value name too long";
    if (!p.separator())
        return "expected a value type";
    const std::string_view type = p.word();
    if (!p.separator())
        return "expected value data";
    if (type == "sz") {
        v.type = REG_SZ;
        if (!p.quoted(v.text, error))
            return error;
        if (v.text.find(u'\0') != std::u16string::npos)
            return "zero character in a text value";
    } else if (type == "dword") {
        v.type = REG_DWORD;
        const std::string_view digits = p.word();
        // Digits must fill the word: 12x leaves r.ptr at the x, and a number too large for the
        // field sets r.ec.
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v.number, 10);
        if (digits.empty() || digits[0] == '-' || digits[0] == '+' || r.ec != std::errc()
            || r.ptr != digits.data() + digits.size())
            return "bad dword value";
    } else {
        return "unknown value type";
    }
    if (!p.atEnd())
        return "unexpected text after the value";
    // The entry is claimed under the folded name first, so a repeat such as N after n is refused
    // with the earlier value untouched.
    auto [it, inserted] = current->values.try_emplace(foldName(v.name));
    if (!inserted)
        return "value listed twice";
    it->second = std::move(v);
    return {};
}

} // namespace

// On failure the line number points at the offending line, counted from 1; it stays 0 when the
// file is too large or empty.
ParseResult parseHive(std::string_view text, Key& root)
{
    ParseResult result;
    if (text.size() > kMaxFileSize) {
        result.message = "file too large";
        return result;
    }
    std::set<const Key*> listed;
    Key* current = nullptr;
    bool ended = false;
    size_t pos = 0;
    while (pos < text.size()) {
        ++result.line;
        const size_t nl = text.find('\n', pos);
        // Each line needs its newline, so even a final "end" without one is taken as a cut-off
        // file.
        if (nl == std::string_view::npos) {
            result.message = "last line is incomplete (file truncated?)";
            return result;
        }
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        // Even a blank line after the marker is refused.
        if (ended) {
            result.message = "data after the end marker";
            return result;
        }
        if (result.line == 1) {
            if (line != kHeader) {
                result.message = "not a registry hive (bad header)";
                return result;
            }
            continue;
        }
        LineParser p(line);
        const std::string_view keyword = p.word();
        std::string error;
        if (keyword == "key")
            error = parseKeyLine(p, root, listed, current);
        else if (keyword == "value")
            error = parseValueLine(p, current);
        else if (keyword == kEnd && p.atEnd())
            ended = true;
        else
            error = "unknown record";
        if (!error.empty()) {
            result.message = error;
            return result;
        }
    }
    // A file cut cleanly between two lines parses without error up to here; only the missing
    // marker reveals the loss.
    if (!ended) {
        result.message = result.line == 0 ? "empty file" : "end marker missing (file truncated?)";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace qb::registry
