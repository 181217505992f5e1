// A dropped file list as another client sends it: every path is absolute, holds no NUL and
// together they are never longer than the list.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sdk/gui/UriList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const std::string& path : Kolvarden::filesOfUriList(list)) {
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
            std::abort();
        total += path.size();
    }
    if (total > size)
        std::abort();
    return 0;
}
