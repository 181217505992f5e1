// Alone in its member of the library (see StartThread.h): a test program's own definition
// replaces it.
#include "osal/StartThread.h"

namespace qb::osal::detail {

int refusedThreadStart()
{
    return 0;
}

} // namespace qb::osal::detail
