/*
 * Counts and logs each notice that device setup is starting.
 */
#include "testhost/DeviceSetupCall.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult DeviceSetupCall::deviceSetupStarting()
{
    ++calls_;
    log_->add("setup.deviceSetupStarting");
    return kResultOk;
}

} // namespace qb::testhost
