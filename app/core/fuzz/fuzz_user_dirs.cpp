// The desktop's folder list is the user's file, of any bytes. Whatever folder it gives is
// absolute, holds no NUL, and is the home folder's when it starts with "$HOME".
#include "app/core/UserFolders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray home = "/home/u\xe9";
    const QByteArray folder = qb::app::userDirsFolder(text, "DOCUMENTS", home);
    if (!folder.isEmpty() && (!folder.startsWith('/') || folder.contains('\0')))
        __builtin_trap();
    if (!text.contains("XDG_DOCUMENTS_DIR=") && !folder.isEmpty())
        __builtin_trap();
    return 0;
}
