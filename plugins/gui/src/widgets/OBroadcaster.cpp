/*
 * Links broadcasters to listeners and passes values and messages along those links. A link is kept
 * on both sides: adding or removing it on one side makes that side call the other, so the two
 * lists stay matched. Neither side owns the other, and the destructor of either one undoes its
 * links. A disabled broadcaster sends nothing, and a disabled listener is passed over.
 */
#include "gui/widgets/OBroadcaster.h"

#include <algorithm>

#include "gui/widgets/OListener.h"

namespace {

// Removes entry; false when absent.
template <class T> bool erase(std::vector<T*>& list, T* entry)
{
    auto it = std::find(list.begin(), list.end(), entry);
    if (entry == nullptr || it == list.end())
        return false;
    list.erase(it);
    return true;
}

template <class T> bool contains(const std::vector<T*>& list, T* entry)
{
    return entry != nullptr && std::find(list.begin(), list.end(), entry) != list.end();
}

// Unlinks from the back; an entry whose unlinking fails is dropped directly, so this ends.
template <class T, class Unlink> void unlinkAll(std::vector<T*>& list, Unlink unlink)
{
    while (!list.empty()) {
        T* last = list.back();
        if (!unlink(last) && !list.empty() && list.back() == last)
            list.pop_back();
    }
}

} // namespace

OBroadcaster::~OBroadcaster()
{
    // The qualified call picks this class's own removeListener, without virtual dispatch.
    unlinkAll(listeners_, [this](OListener* l) { return OBroadcaster::removeListener(l); });
}

bool OBroadcaster::addListener(OListener* listener)
{
    if (listener == nullptr || contains(listeners_, listener))
        return false;
    listeners_.push_back(listener);
    // The listener calls addListener back. The entry is already in the list by then, so that call
    // returns false and the mutual calls end; linking before storing would recurse without end.
    listener->addBroadcaster(this);
    return true;
}

bool OBroadcaster::removeListener(OListener* listener)
{
    // Erasing comes first for the same reason: the listener's call back into removeListener finds
    // no entry and stops.
    if (!erase(listeners_, listener))
        return false;
    listener->removeBroadcaster(this);
    return true;
}

bool OBroadcaster::hasListener(OListener* listener) const
{
    return contains(listeners_, listener);
}

void OBroadcaster::broadcastValue(int32_t tag, float value)
{
    if (!enabled_)
        return;
    // By index: a listener may unlink itself while it is told.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        OListener* l = listeners_[i];
        if (l != nullptr && l->isEnabled())
            l->onValueChanged(tag, value);
    }
}

void OBroadcaster::broadcastMessage(int32_t tag, intptr_t argument)
{
    if (!enabled_)
        return;
    // The size is read on each pass, so a listener added while the message goes out is told as
    // well.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        OListener* l = listeners_[i];
        if (l != nullptr && l->isEnabled())
            l->onMessage(tag, argument);
    }
}

OListener::~OListener()
{
    unlinkAll(broadcasters_, [this](OBroadcaster* b) { return OListener::removeBroadcaster(b); });
}

bool OListener::addBroadcaster(OBroadcaster* broadcaster)
{
    if (broadcaster == nullptr || contains(broadcasters_, broadcaster))
        return false;
    broadcasters_.push_back(broadcaster);
    broadcaster->addListener(this);
    return true;
}

bool OListener::removeBroadcaster(OBroadcaster* broadcaster)
{
    if (!erase(broadcasters_, broadcaster))
        return false;
    broadcaster->removeListener(this);
    return true;
}

bool OListener::hasBroadcaster(OBroadcaster* broadcaster) const
{
    return contains(broadcasters_, broadcaster);
}

void OListener::onValueChanged(int32_t, float) { }

void OListener::onMessage(int32_t, intptr_t) { }
