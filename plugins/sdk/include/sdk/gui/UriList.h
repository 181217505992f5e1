#pragma once
// Reading a dragged list of files (the text/uri-list form: one URI a line, lines ending in
// CR LF, '#' comment lines). Outside input: any bytes give a list, never more than the input
// holds.

#include <string>
#include <string_view>
#include <vector>

namespace Kolvarden {

// The local paths of the file URIs ("file:///path" or "file://localhost/path", with %XX
// escapes decoded); other URIs, other hosts, empty paths and paths holding a NUL are left out.
std::vector<std::string> filesOfUriList(std::string_view list);

} // namespace Kolvarden
