#pragma once
// The sending side of value changes. Broadcaster and listener keep mutual links: adding a
// listener also adds the broadcaster to the listener, removing either side unlinks both, and
// destroying either object leaves no link behind. Links are not owned. [main-thread]

#include <cstdint>
#include <vector>

class OListener;

class OBroadcaster {
public:
    OBroadcaster() = default;
    // Unlinks every listener.
    virtual ~OBroadcaster();
    OBroadcaster(const OBroadcaster&) = delete;
    OBroadcaster& operator=(const OBroadcaster&) = delete;

    // False for null or a listener already linked.
    virtual bool addListener(OListener* listener);
    // False for null or a listener not linked; the others keep their order.
    virtual bool removeListener(OListener* listener);
    virtual bool hasListener(OListener* listener) const;
    // A disabled broadcaster sends nothing.
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    virtual bool isEnabled() const { return enabled_; }
    // To every enabled listener, in the order they were added.
    virtual void broadcastValue(int32_t tag, float value);
    virtual void broadcastMessage(int32_t tag, intptr_t argument);

private:
    std::vector<OListener*> listeners_;
    bool enabled_ = true;
};
