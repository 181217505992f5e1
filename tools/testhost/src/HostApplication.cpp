/*
 * Answers a plugin's requests to the host application: its name, new message and attribute list
 * objects, and two further interfaces that are passed on to a run loop and an object manager when
 * those are set.
 */
#include "testhost/HostApplication.h"

#include <cstring>

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

tresult HostApplication::getName(String128 name)
{
    if (!name)
        return kInvalidArgument;
    std::memset(name, 0, sizeof(String128));
    std::memcpy(name, kHostName, sizeof kHostName);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID cid, TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    // The new object starts with one reference, which is released below. If the query fails, that
    // release frees the object.
    FUnknown* made = nullptr;
    if (iidEqual(cid, IMessage::iid)) {
        made = static_cast<IMessage*>(new HostMessage);
        ++messages_;
    } else if (iidEqual(cid, IAttributeList::iid)) {
        made = static_cast<IAttributeList*>(new HostAttributeList);
    } else {
        return kResultFalse;
    }
    tresult r = made->queryInterface(iid, obj);
    made->release();
    return r == kResultOk ? kResultOk : kNoInterface;
}

void HostApplication::setRunLoop(RunLoop* loop)
{
    // The new loop is counted before the old one, so setting the same loop again never lowers its
    // count in between. The old loop is used before the assignment, which may drop its last
    // reference.
    if (loop)
        loop->addHostReferences(1);
    if (RunLoop* old = runLoop_.get())
        old->addHostReferences(-1);
    runLoop_ = loop;
}

tresult HostApplication::queryInterface(const TUID iid, void** obj)
{
    if (obj && iidEqual(iid, IRunLoop::iid)) {
        *obj = nullptr;
        if (!runLoop_)
            return kNoInterface;
        return runLoop_->queryInterface(iid, obj);
    }
    if (obj && iidEqual(iid, IZRPXHostAccess::iid)) {
        *obj = nullptr;
        if (!objectManager_)
            return kNoInterface;
        return objectManager_->queryInterface(iid, obj);
    }
    return HostObject::queryInterface(iid, obj);
}

} // namespace qb::testhost
