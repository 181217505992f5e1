/*
 * Gives the driver name as zero-terminated UTF-16, cut to fit: size 4 holds three characters. An
 * empty name is still written, but answers kResultFalse.
 */
#include "testhost/AudioDriverInfo.h"

#include <algorithm>

namespace qb::testhost {

using namespace Kolvarden;

tresult AudioDriverInfo::getSelectedDriverName(char16* name, int32 size)
{
    log_->add("driver.getSelectedDriverName");
    if (!name || size <= 0)
        return kInvalidArgument;
    size_t n = std::min(name_.size(), size_t(size) - 1);
    std::copy_n(name_.data(), n, name);
    name[n] = 0;
    return name_.empty() ? kResultFalse : kResultOk;
}

} // namespace qb::testhost
