/*
 * Answers questions about one port from a stored description and logs each question first, so a
 * test can see what was asked. Returned strings point into that description and last only as long
 * as it stays unchanged.
 */
#include "testhost/HostPort.h"

namespace qb::testhost {

using namespace Kolvarden;

std::string HostPort::tag(const char* op) const
{
    return "port " + log_->label(static_cast<const IPort*>(this)) + "." + op;
}

const char8* HostPort::getType()
{
    log_->add(tag("getType"));
    return info_.type.c_str();
}

const char8* HostPort::getOwner()
{
    log_->add(tag("getOwner"));
    return info_.owner.c_str();
}

TBool HostPort::isInput()
{
    log_->add(tag("isInput"));
    return info_.input ? 1 : 0;
}

TBool HostPort::isHardware()
{
    log_->add(tag("isHardware"));
    return info_.hardware ? 1 : 0;
}

TBool HostPort::isValid()
{
    log_->add(tag("isValid"));
    return info_.valid ? 1 : 0;
}

const char16* HostPort::getName()
{
    log_->add(tag("getName"));
    return info_.name.c_str();
}

} // namespace qb::testhost
