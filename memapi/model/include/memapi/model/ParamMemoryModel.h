// Typed, range-checked access to one parameter-memory image, with the dependency rules and the
// effect-slot bookkeeping that every write runs through.
// Not thread-safe and takes no lock: the owner serialises all calls.
#pragma once

#include "memapi/model/ParamDescriptor.h"
#include "memapi/model/ParamStatus.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qb::mem {

// What a write marked: change categories and notify-mask block bits (primary, rules, partners).
struct WriteMarks {
    std::uint32_t categories = 0;
    std::uint32_t blockBits = 0;
    bool any() const { return blockBits != 0; }
    WriteMarks& operator|=(const WriteMarks& o)
    {
        categories |= o.categories;
        blockBits |= o.blockBits;
        return *this;
    }
};

// The settings that travel with a channel strip when it changes slot: its 32-byte record
// (compressor and EQ values, morph position), its morph set and its nine morph slots.
struct ChannelStripState {
    std::array<std::uint8_t, 32> record {};
    std::array<std::uint8_t, 260> morphSet {};
    std::array<std::uint8_t, 9 * 26> morphSlots {};
};

class ParamMemoryModel {
public:
    // Refers to `image` without owning it; the bytes must outlive the model. The content is left
    // as it is (call buildDefaultImage for a fresh image). Flag words and notify mask start at 0.
    explicit ParamMemoryModel(std::span<std::uint8_t, kImageSize> image);
    ParamMemoryModel(const ParamMemoryModel&) = delete;
    ParamMemoryModel& operator=(const ParamMemoryModel&) = delete;

    std::span<std::uint8_t, kImageSize> bytes() { return image_; }
    std::span<const std::uint8_t, kImageSize> bytes() const { return image_; }

    // --- typed access ------------------------------------------------------------------------

    // Attribute queries (Size..ElementCount) ignore `place`; Value reads the element at `place`,
    // sign- or zero-extended. Negative status: unknown query or bad place.
    int readValue(
        ReadWhat what, std::int32_t& out, const std::uint8_t* place, const ParamDescriptor& d) const;

    // Place of (channel, element index) in this image; nullptr with a negative `status` when
    // the channel, index, group or place is invalid.
    std::uint8_t* locate(
        const ParamDescriptor& d, std::uint16_t channel, std::uint16_t index, int& status) const;

    // Locate + read. Negative status for a bad address, channel, index or place; `out` untouched.
    int getValue(std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t& out) const;

    // Writes one element (channel 0xFFFF: every instance of the group). `value` returns what was
    // stored. Runs the dependency rule, mirrors to the stereo partner, marks flag words and, with
    // WriteModeNotify, the notify mask. Negative status: nothing changed for the failing
    // instance (a failed partner write leaves the primary write done). `marks` (optional)
    // receives everything this write marked.
    int writeValue(std::uint16_t flags, std::uint16_t mode, std::uint16_t index, std::int32_t& value,
        const ParamDescriptor& d, std::uint16_t channel, WriteMarks* marks = nullptr);

    // Write forms of the scene and morph-table loaders: always clamp, mark every category, run
    // the rule and report the marks in `marks` instead of the notify mask. The scene form never
    // mirrors; the morph-table form mirrors to the stereo partner.
    int writeSceneValue(std::uint16_t index, std::int32_t value, const ParamDescriptor& d,
        std::uint16_t channel, WriteMarks& marks);
    int writeMorphTableValue(std::uint16_t index, std::int32_t value, const ParamDescriptor& d,
        std::uint16_t channel, WriteMarks& marks);

    // --- change bookkeeping ------------------------------------------------------------------

    std::uint32_t notifyMask() const { return notifyMask_; }
    // Adds block bits, e.g. those a loader collected through WriteMarks.
    void addToNotifyMask(std::uint32_t bits) { notifyMask_ |= bits; }
    // Returns the notify mask and clears it.
    std::uint32_t takeNotifyMask();
    // Flag word of (address, instance); 0 for an address or instance that does not exist.
    std::uint32_t flagWord(std::uint16_t address, std::uint16_t instance) const;
    // True when kNotifyPending was set for (address, instance); clears it.
    bool takeNotifyPending(std::uint16_t address, std::uint16_t instance);
    // Clears every flag word and the notify mask.
    void clearMarks();

    // --- default content ---------------------------------------------------------------------

    // Writes the device's default content into every parameter byte. Marks nothing.
    void buildDefaultImage();
    // Default morph slots, morph set and channel-strip record for strip 0..3. Marks nothing.
    void resetStrip(unsigned strip);
    // Default guitar-effect record. Marks nothing.
    void resetGuitarEffect();

    // --- effect slots ------------------------------------------------------------------------
    // Channel 0..3, insert point 0 pre / 1 post. Results are EffectStatus values as int32
    // (or StatusBadArgument); a refusal changes nothing. Marks go to `marks`.

    int insertChannelStrip(unsigned channel, unsigned point, std::uint32_t extraMask,
        const ChannelStripState* source, WriteMarks& marks);
    int removeChannelStrip(unsigned channel, std::uint32_t extraMask, bool single, WriteMarks& marks);
    int insertGuitarEffect(unsigned channel, unsigned point, std::uint32_t extraMask, WriteMarks& marks);
    int removeGuitarEffect(unsigned channel, std::uint32_t extraMask, WriteMarks& marks);

    // Removes every channel strip and the guitar effect, as a sample rate of 176.4 kHz or more
    // requires (also after a scene load). Marks go to `marks`.
    void removeAllEffects(std::uint32_t extraMask, WriteMarks& marks);

    // Effect kind 0 (channel strip) or 1 (guitar); other kinds give EffectRefusedType. With
    // WriteModeNotify the reported block bits go to the notify mask.
    int insertEffect(int kind, std::uint16_t channel, std::uint8_t point, std::uint16_t mode);
    int removeEffect(int kind, std::uint16_t channel, std::uint16_t mode);

    // Whether an effect of `kind` can be placed on input channel 0..3 now (EffectResource).
    std::uint32_t checkEffectResource(std::uint16_t kind, std::uint16_t channel) const;

    // Snapshot of strip 0..3's settings, and the copy of one into a strip (its FxStereoLinkOnf
    // is kept). Mark nothing.
    ChannelStripState saveStrip(unsigned strip) const;
    void loadStrip(unsigned strip, const ChannelStripState& state);

private:
    friend class ParamRules;

    int writeInstance(std::uint16_t flags, std::uint16_t mode, std::uint16_t index, std::int32_t& value,
        const ParamDescriptor& d, std::uint16_t channel, std::uint32_t extraMask, bool reportOnly,
        WriteMarks& marks);
    int writeImpl(std::uint16_t flags, std::uint16_t mode, std::uint16_t index, std::int32_t& value,
        const ParamDescriptor& d, std::uint16_t channel, bool mirror, bool reportOnly, WriteMarks& marks);
    int partnerOf(const ParamDescriptor& d, std::uint16_t channel) const;
    int runRule(std::uint16_t flags, std::uint16_t index, const ParamDescriptor& d, std::int32_t oldValue,
        std::int32_t newValue, std::uint16_t channel, std::uint32_t extraMask, WriteMarks& marks);

    // Effect-slot helpers (channel 0..3, slot 0..3).
    struct SlotMap;
    SlotMap slotMap() const;
    int stripSlotOf(unsigned channel, unsigned& point) const;
    int guitarOwner() const;
    bool isPaired(unsigned channel) const;
    void moveSlot(SlotMap& map, unsigned from, unsigned to);
    void finishSlots(const SlotMap& before, const SlotMap& after, const std::array<std::int32_t, 8>& params,
        std::uint32_t extraMask, WriteMarks& marks);
    std::array<std::int32_t, 8> insertParams() const;

    // Raw helpers for rules: no range check, no rule.
    std::int32_t raw(std::uint16_t address, unsigned instance, unsigned index = 0) const;
    bool setRaw(std::uint16_t address, unsigned instance, std::int32_t value, unsigned index = 0);
    void mark(std::uint16_t address, unsigned instance, std::uint32_t extraMask);
    int flagIndex(std::uint16_t address, unsigned instance) const; // -1 when there is no such word

    std::span<std::uint8_t, kImageSize> image_;
    std::uint32_t notifyMask_ = 0;
    // One word per (address, instance): flags_[flagBase_[address] + instance].
    std::vector<std::uint32_t> flags_;
    std::array<std::uint32_t, 163> flagBase_ {};
};

} // namespace qb::mem
