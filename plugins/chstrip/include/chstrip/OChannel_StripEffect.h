#pragma once
// The channel strip's effect object: the framework's hardware-linked effect plus the nine
// Prime Zone slots the Morph parameter moves between, the name of the morph data loaded,
// the links between the three bypass parameters and the "CHST" data it adds to the plug-in
// state.

#include <array>
#include <atomic>
#include <cstdint>

#include "chstrip/ChStripFile.h"
#include "chstrip/ChStripMorphTable.h"
#include "chstrip/ChStripParameters.h"
#include "framework/OOldEffect.h"

namespace qb::chstrip {

class OChannel_StripStorage;
class PZBX_Data;

// Notifications around the state data (to the editor, through the host link).
enum ChStripNotification : int32_t {
    kNotifySaveBegin = 10001,
    kNotifySaveEnd = 10002,
    kNotifyLoadBegin = 10003,
    kNotifyLoadEnd = 10004,
};
// getProperty kind of the morph-data manager (PZBX_Manager*).
inline constexpr int32_t kPropertyMorphDataManager = 10000;

// Like every framework effect, called on the host's main thread and, for process, the audio
// thread; the host adapters order the calls. The morphing flag may be read and cleared from
// another thread.
class OChannel_StripEffect : public OOldEffect {
public:
    explicit OChannel_StripEffect(OEffectWrapper* link);

    // The base replacement, then keeps the storage as the channel strip's (null for a
    // storage of another class).
    void setParameterStorage(OParameterStorageBase* storage) override;
    OChannel_StripStorage* getChStripStorage() const { return chStripStorage_; }

    // kPropertyMorphDataManager answers the storage's manager (false without a storage).
    bool getProperty(int32_t kind, void* out) override;
    // Bytes of the state data (720).
    int32_t getChunkSize() override;
    void writeExtraState(OStream* stream) override { saveChStripData(stream); }
    void readExtraState(OStream* stream) override { loadChStripData(stream); }
    // Whether loadChStripData would read an undamaged document that ends where stream ends;
    // reads stream into copies, notifies nothing.
    bool checkExtraState(OStream* stream) override;
    // The framework's setNormalized, then the links: a section bypass (18, 19) sets Bypass
    // (21) to both being on; Morph (20) runs applyMorph, unless the device reports it;
    // Bypass sets both section bypasses.
    void setNormalizedByIndex(int32_t index, float value) override;
    float getNormalized(int32_t index) override;

    // Moves parameters 1..17 to the position of a normalized Morph value between the two
    // nearest filled slots (values truncated toward zero, held to each parameter's range);
    // each one written is reported to the host. NaN is ignored.
    void applyMorph(int32_t index, float normalized);
    // Rows 0..8 from a morph block; nothing unless size is 512 and the tag is right. The
    // block's identifier is not read.
    void loadMorphBlock(const uint8_t* block, int64_t size);
    // Rows 0..8 into a morph block of size bytes: the tag (as much as fits), and for size
    // 512 seven zero words and the nine slots (392 bytes; the rest is left as it was).
    void storeMorphBlock(uint8_t* block, int64_t size) const;
    const char* getProgramName() const { return programName_.data(); }
    // Cut to 255 bytes, never inside a UTF-8 sequence.
    void setProgramName(const char* name);

    // Writes the state data: notifications 10001 and 10002 around it.
    void saveChStripData(OStream* stream);
    // Reads the state data and applies it: Morph first, then parameters 0..19 (Bypass follows
    // the section bypasses), the name and slots, the selection and the block on the device,
    // notification 10004, then the values on the device. Damaged data applies nothing:
    // no value, name or slot changes and nothing is written to the device.
    void loadChStripData(OStream* stream);

    bool isSlotFilled(int32_t row) const;
    // -1 for a row above 9 or a column above 16.
    int32_t getSlotValue(int32_t row, int32_t column) const;
    // The parameter a column holds (column + 1); -2 outside the table.
    int32_t getMorphParameterId(int32_t row, int32_t column) const;
    const MorphTable& getMorphTable() const { return morph_; }

    // Set whenever applyMorph writes a parameter. [any-thread]
    bool getMorphingFlag() const { return morphing_.load(); }
    void setMorphingFlag(bool flag) { morphing_.store(flag); }

private:
    // Plain values of parameters 0..20 (Morph), as the device takes them.
    using DeviceValues = std::array<int32_t, kMorph + 1>;
    // A document as read, before any of it is applied.
    struct StateData {
        ChStripValues values {};
        MorphName name {};
        MorphTable table {};
    };

    // The document at stream's position into out, over the effect's current values; false
    // when it is damaged. Changes nothing of the effect.
    bool readStateData(OStream& stream, StateData& out);

    void receiveMorphValue(int32_t parameter, int32_t plain);
    void applyState(const float* values, const MorphName& name);
    std::array<uint8_t, 4> morphIdFor(PZBX_Data* found) const;
    void writeStateToDevice(const DeviceValues& plain);

    OChannel_StripStorage* chStripStorage_ = nullptr;
    MorphTable morph_;
    MorphName programName_;
    std::atomic<bool> morphing_ { false };
};

} // namespace qb::chstrip
