/*
 * Turns manifest text into a list of entries, or stops at the first error with a message. The
 * parser joins continued lines into one logical line, splits that into words, and reads them as
 * kind, name and key=value options. An entry is added only after all its words have passed, and
 * nothing is returned if a later line fails. Kinds, keys and values are not judged here.
 */
#include "Manifest.h"

#include <set>

namespace qb::resgen {

namespace {

// A carriage return counts as space, so files with CRLF line ends parse alike. The newline is
// missing because lines are already cut there.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool validName(std::string_view name)
{
    // The lower limit asks for at least one character before the extension and keeps size() - 4
    // below from wrapping around.
    if (name.size() < 5 || name.size() > 255)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return upper(name.substr(name.size() - 4)) == ".PNG";
}

// Splits a line into words; a word may contain key="quoted value".
bool splitWords(std::string_view line, std::vector<std::string>& words, std::string& why)
{
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        // A '#' opens a comment only at the start of a word, so color=#ff0000 keeps its value.
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        while (i < line.size() && !isSpace(line[i])) {
            // Quotes are dropped and their content joins the word around them: label="a b"c
            // becomes label=a bc. There is no escape, so a value cannot hold a quote itself.
            if (line[i] == '"') {
                const size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos) {
                    why = "unterminated quote";
                    return false;
                }
                word.append(line.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                word.push_back(line[i++]);
            }
        }
        words.push_back(std::move(word));
    }
    return true;
}

} // namespace

std::optional<Manifest> parseManifest(std::string_view text, std::string& error)
{
    Manifest manifest;
    std::set<std::string> names;
    int lineNo = 0;
    size_t pos = 0;
    // The test allows pos == size, so empty text or text after a final newline gives one more
    // blank line, which is skipped.
    while (pos <= text.size()) {
        // A line that ends in a backslash goes on in the next one; the entry keeps the number
        // of its first line.
        std::string line;
        size_t end = pos;
        const int firstLine = lineNo + 1;
        for (;;) {
            end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view part = text.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            // Trimming comes before the backslash test, so blanks or a carriage return after the
            // backslash do not hide it.
            while (!part.empty() && isSpace(part.back()))
                part.remove_suffix(1);
            // On the last line there is nothing to join, so a backslash there stays as text.
            const bool goesOn = !part.empty() && part.back() == '\\' && end < text.size();
            if (goesOn)
                part.remove_suffix(1);
            line.append(part);
            if (!goesOn)
                break;
            // The space keeps the last word of this line apart from the first of the next.
            line.push_back(' ');
        }
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(firstLine) + ": " + why;
            return std::nullopt;
        };
        if (line.find('\0') != std::string_view::npos)
            return fail("NUL byte");
        std::vector<std::string> words;
        std::string why;
        if (!splitWords(line, words, why))
            return fail(why);
        if (words.empty())
            continue;
        if (words.size() < 2)
            return fail("expected <kind> <NAME.png> [key=value ...]");
        ManifestEntry entry;
        entry.line = firstLine;
        entry.kind = words[0];
        entry.name = words[1];
        if (!validName(entry.name))
            return fail("bad image name \"" + entry.name + "\" (letters, digits, _ - . and .png)");
        // The set holds upper-case names, so Knob.png and KNOB.PNG clash, while the entry keeps
        // its own spelling.
        if (!names.insert(upper(entry.name)).second)
            return fail("image \"" + entry.name + "\" named twice");
        for (size_t w = 2; w < words.size(); ++w) {
            const size_t eq = words[w].find('=');
            // Only the first '=' splits, so label=a=b gives the value a=b. An empty value is
            // accepted, an empty key is not.
            if (eq == std::string::npos || eq == 0)
                return fail("expected key=value, got \"" + words[w] + "\"");
            std::string key = words[w].substr(0, eq);
            if (!entry.options.emplace(key, words[w].substr(eq + 1)).second)
                return fail("key \"" + key + "\" given twice");
        }
        manifest.entries.push_back(std::move(entry));
        if (end == text.size())
            break;
    }
    return manifest;
}

} // namespace qb::resgen
