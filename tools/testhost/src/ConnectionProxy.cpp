/*
 * Stands between two connection points and passes messages on to the destination, counting those
 * it forwards.
 */
#include "testhost/ConnectionProxy.h"

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

tresult ConnectionProxy::connect(IConnectionPoint* source)
{
    if (!source)
        return kInvalidArgument;
    // Holds one source at a time; a second connect is refused, even for the same pointer, until
    // disconnect().
    if (source_)
        return kResultFalse;
    source_ = source;
    return kResultOk;
}

tresult ConnectionProxy::disconnect(IConnectionPoint* source)
{
    if (!source || source != source_)
        return kResultFalse;
    source_ = nullptr;
    destination_.reset();
    return kResultOk;
}

tresult ConnectionProxy::notify(IMessage* message)
{
    if (!destination_)
        return kResultFalse;
    ++forwarded_;
    return destination_->notify(message);
}

} // namespace qb::testhost
