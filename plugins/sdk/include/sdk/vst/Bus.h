#pragma once
// Buses of a component and the lists that hold them. [main-thread]

#include "sdk/base/FObject.h"
#include "sdk/base/IPtr.h"
#include "sdk/base/String.h"
#include "sdk/base/TLinkedList.h"
#include "sdk/vst/IComponent.h"

namespace Kolvarden::Vst {

class Bus : public FObject {
public:
    // name: 16-bit text up to its terminator (null: empty).
    Bus(const TChar* name, BusType busType, int32 flags);
    QB_FOBJECT_NAME("Vst::Bus", FObject)

    // Fills name (at most 127 characters, terminated), bus type and flags; the caller sets the
    // media type and direction.
    virtual bool getInfo(BusInfo& info);

    bool isActive() const { return active_; }
    void setActive(bool state) { active_ = state; }
    const String& getName() const { return name_; }
    BusType getBusType() const { return busType_; }
    int32 getFlags() const { return flags_; }

private:
    String name_;
    BusType busType_;
    int32 flags_;
    bool active_ = false;
};

class AudioBus : public Bus {
public:
    AudioBus(const TChar* name, BusType busType, int32 flags, SpeakerArrangement arrangement);
    QB_FOBJECT_NAME("Vst::AudioBus", Bus)
    // The channel count is the number of speakers in the arrangement.
    bool getInfo(BusInfo& info) override;
    SpeakerArrangement getArrangement() const { return arrangement_; }
    void setArrangement(SpeakerArrangement arrangement) { arrangement_ = arrangement; }

private:
    SpeakerArrangement arrangement_;
};

class EventBus : public Bus {
public:
    EventBus(const TChar* name, BusType busType, int32 flags, int32 channelCount);
    QB_FOBJECT_NAME("Vst::EventBus", Bus)
    bool getInfo(BusInfo& info) override;

private:
    int32 channelCount_;
};

// One of a component's four bus lists; holds one reference per bus.
class BusList : public FObject, public TLinkedList<IPtr<Bus>> {
public:
    BusList(MediaType type, BusDirection direction)
        : type_(type)
        , direction_(direction)
    {
    }
    QB_FOBJECT_NAME("Vst::BusList", FObject)
    MediaType getType() const { return type_; }
    BusDirection getDirection() const { return direction_; }
    // The bus at index, or null.
    Bus* busAt(int32 index);
    // Appends bus, taking over the caller's reference; a bus that cannot be appended is
    // released and null returned.
    Bus* append(Bus* bus);

private:
    MediaType type_;
    BusDirection direction_;
};

} // namespace Kolvarden::Vst
