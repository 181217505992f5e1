/*
 * Keeps ports in the order they were added and reads them back by position, logging each call
 * before its arguments are checked.
 */
#include "testhost/PortList.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult PortList::addPort(IPort* port)
{
    log_->add("portlist " + log_->label(static_cast<IPortList*>(this)) + ".addPort " + log_->label(port));
    if (!port)
        return kInvalidArgument;
    ports_.emplace_back(port);
    return kResultOk;
}

int32 PortList::getPortCount()
{
    log_->add("portlist " + log_->label(static_cast<IPortList*>(this)) + ".getPortCount");
    return int32(ports_.size());
}

IPort* PortList::getPort(int32 index)
{
    log_->add("portlist " + log_->label(static_cast<IPortList*>(this)) + ".getPort " + std::to_string(index));
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    return index >= 0 && size_t(index) < ports_.size() ? ports_[size_t(index)].get() : nullptr;
}

} // namespace qb::testhost
