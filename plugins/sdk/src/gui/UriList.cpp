/*
 * Extracts local file paths from a URI list with one entry per line, ended by CRLF or a bare LF.
 * filesOfUriList splits the text and skips blank lines and # lines, and pathOf turns each
 * remaining line into a path. An entry it refuses comes back empty and is dropped without
 * affecting the others.
 */
#include "sdk/gui/UriList.h"

namespace Kolvarden {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// The decoded path of one file URI, or empty when it is not a local file.
std::string pathOf(std::string_view uri)
{
    constexpr std::string_view kScheme = "file://";
    if (!startsWith(uri, kScheme))
        return {};
    uri.remove_prefix(kScheme.size());
    // Only 9 of the 10 matched characters go, which keeps the slash: localhost/tmp/a becomes
    // /tmp/a.
    if (startsWith(uri, "localhost/"))
        uri.remove_prefix(9);
    if (!startsWith(uri, "/"))
        return {}; // another host's file
    std::string path;
    path.reserve(uri.size());
    for (size_t i = 0; i < uri.size(); ++i) {
        char c = uri[i];
        if (c == '%') {
            if (i + 2 >= uri.size())
                return {};
            const int hi = hexValue(uri[i + 1]);
            const int lo = hexValue(uri[i + 2]);
            if (hi < 0 || lo < 0)
                return {};
            // For %41 this gives 4 * 16 + 1 = 65, an A.
            c = char(hi * 16 + lo);
            i += 2;
        }
        // A decoded %00 would end the path early for code that takes C strings, so the whole URI
        // is refused.
        if (c == '\0')
            return {};
        path.push_back(c);
    }
    return path;
}
} // namespace

std::vector<std::string> filesOfUriList(std::string_view list)
{
    std::vector<std::string> files;
    while (!list.empty()) {
        size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        // The last line may lack a newline: end is then npos, substr takes the rest, and emptying
        // the list ends the loop.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string path = pathOf(line);
        if (!path.empty())
            files.push_back(std::move(path));
    }
    return files;
}

} // namespace Kolvarden
