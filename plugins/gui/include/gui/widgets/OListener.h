#pragma once
// The receiving side of value changes (see OBroadcaster for the links). [main-thread]

#include <cstdint>
#include <vector>

class OBroadcaster;

class OListener {
public:
    OListener() = default;
    // Unlinks every broadcaster.
    virtual ~OListener();
    OListener(const OListener&) = delete;
    OListener& operator=(const OListener&) = delete;

    // False for null or a broadcaster already linked.
    virtual bool addBroadcaster(OBroadcaster* broadcaster);
    // False for null or a broadcaster not linked.
    virtual bool removeBroadcaster(OBroadcaster* broadcaster);
    virtual bool hasBroadcaster(OBroadcaster* broadcaster) const;
    // A disabled listener is skipped by broadcasts.
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    virtual bool isEnabled() const { return enabled_; }
    virtual void onValueChanged(int32_t tag, float value);
    virtual void onMessage(int32_t tag, intptr_t argument);

private:
    std::vector<OBroadcaster*> broadcasters_;
    bool enabled_ = true;
};
