/*
 * Ignores SIGXFSZ, so a write past the file-size limit fails with EFBIG instead of ending the
 * process.
 */
#include "osal/FileSizeLimit.h"

#include <csignal>

namespace qb::osal {

void failWritesPastSizeLimit()
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace qb::osal
