/*
 * Lets thread starts through or refuses them from thread_local state, which a RefusedThreadStarts
 * object sets and its destructor switches off.
 */
#include "RefusedThreadStarts.h"

#include "osal/StartThread.h"

namespace {

thread_local bool t_refusing = false;
thread_local int t_allowed = 0;
thread_local int t_error = 0;
thread_local int t_refused = 0;

} // namespace

int qb::osal::detail::refusedThreadStart()
{
    if (!t_refusing)
        return 0;
    // With t_allowed 2, two calls return 0 and the third returns t_error.
    if (t_allowed > 0) {
        --t_allowed;
        return 0;
    }
    ++t_refused;
    return t_error;
}

namespace qb::test {

RefusedThreadStarts::RefusedThreadStarts(int allowed, int error)
{
    t_refusing = true;
    t_allowed = allowed;
    t_error = error;
    t_refused = 0;
}

RefusedThreadStarts::~RefusedThreadStarts()
{
    t_refusing = false;
}

int RefusedThreadStarts::refused() const
{
    return t_refused;
}

} // namespace qb::test
