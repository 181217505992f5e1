/*
 * Keeps a channel strip's parameters, its morph table and its stored state in step with each other
 * and with an attached device. A parameter change enters through setNormalizedByIndex, which also
 * derives the linked bypass switches and, for the morph position, lets applyMorph blend table
 * slots into the other parameters. State is first read into a copy by readStateData, then
 * applyState plays it through that same path and finally sends the morph block and the values to
 * the device. The table morph_ and programName_ are shared by all these paths, so a new table must
 * be in place before the morph position is applied.
 */
#include "chstrip/OChannel_StripEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chstrip/ChStripFile.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/MorphBlock.h"
#include "chstrip/OChannel_StripStorage.h"
#include "chstrip/PZQXStream.h"
#include "framework/ONullStream.h"
#include "memapi/model/DefaultMorphSet.h"

namespace qb::chstrip {
namespace {

constexpr int32_t kNotFilled = -1;

} // namespace

OChannel_StripEffect::OChannel_StripEffect(OEffectWrapper* link)
    : OOldEffect(link)
    , morph_(initialMorphTable())
    , programName_(morphName(mem::kDefaultMorphName))
{
}

void OChannel_StripEffect::setParameterStorage(OParameterStorageBase* storage)
{
    OOldEffect::setParameterStorage(storage);
    // The cast gives null for a storage of another type, so the device and morph-data paths test
    // chStripStorage_ before they start. The base call comes first because getStorage() is read
    // back here.
    chStripStorage_ = dynamic_cast<OChannel_StripStorage*>(getStorage());
}

bool OChannel_StripEffect::getProperty(int32_t kind, void* out)
{
    if (kind == kPropertyMorphDataManager && out && chStripStorage_) {
        *static_cast<PZBX_Manager**>(out) = chStripStorage_->getMorphDataManager();
        return true;
    }
    return OOldEffect::getProperty(kind, out);
}

int32_t OChannel_StripEffect::getChunkSize()
{
    // The size is found by running a complete save into a counting stream, so the save
    // notifications go out for a size query as well.
    ONullStream counter;
    saveChStripData(&counter);
    return counter.getSize();
}

void OChannel_StripEffect::setNormalizedByIndex(int32_t index, float value)
{
    OOldEffect::setNormalized(index, value);
    OParameterStorageBase* storage = getStorage();
    if (!storage) {
        return;
    }
    switch (index) {
    case kEqBypass:
    case kCompBypass:
        // The overall bypass is on only while both sections are bypassed: with EQ on and
        // compressor off it becomes off. The base call above has to come first, since both flags
        // are read back from the storage.
        setBool(kBypass, storage->getBool(kEqBypass) && storage->getBool(kCompBypass));
        break;
    case kMorph:
        // The device moves its own values with its morph position and reports them.
        if (!isDeviceReport()) {
            applyMorph(kMorph, value);
        }
        break;
    case kBypass: {
        // Exactly 0.5 counts as on, and so does NaN, because the comparison with 0.5 is negated.
        const bool on = !(value < 0.5f);
        setBool(kEqBypass, on);
        setBool(kCompBypass, on);
        break;
    }
    default:
        break;
    }
}

float OChannel_StripEffect::getNormalized(int32_t index)
{
    const OParameterStorageBase* storage = getStorage();
    return storage ? storage->getNormalized(index) : 0.0f;
}

bool OChannel_StripEffect::isSlotFilled(int32_t row) const
{
    if (row < 0 || row >= kMorphRows) {
        return false;
    }
    const MorphRow& values = morph_[std::size_t(row)];
    // A single empty value makes the whole slot count as empty, which keeps the kMorphEmpty marker
    // out of the blending in applyMorph.
    return std::none_of(values.begin(), values.end(), [](int16_t v) { return v == kMorphEmpty; });
}

int32_t OChannel_StripEffect::getSlotValue(int32_t row, int32_t column) const
{
    if (row < 0 || row >= kMorphRows || column < 0 || column >= kMorphColumns) {
        return -1;
    }
    return morph_[std::size_t(row)][std::size_t(column)];
}

int32_t OChannel_StripEffect::getMorphParameterId(int32_t row, int32_t column) const
{
    if (row < 0 || row >= kMorphRows || column < 0 || column >= kMorphColumns) {
        return -2;
    }
    // Table columns start at 0 but the morphed parameters start at id 1, so column 0 belongs to
    // parameter 1. applyMorph uses the same offset.
    return column + 1;
}

// Clamps one plain table value to its parameter's range and hands it on in normalized form. The
// storage is used without a null test, so the caller must have checked it, as applyMorph does.
void OChannel_StripEffect::receiveMorphValue(int32_t parameter, int32_t plain)
{
    OParameterStorageBase* storage = getStorage();
    // Slots come from files and host state: a value outside the parameter's range would
    // leave the scales and the filter designs.
    const float v = std::clamp(float(plain), storage->getMin(parameter), storage->getMax(parameter));
    morphing_.store(true);
    const float normalized = storage->toNormalized(parameter, v);
    setNormalized(parameter, normalized);
    storage->setNormalized(parameter, normalized);
    parameterChanged(parameter);
}

// Turns the morph position into a slot number plus a fraction, looks for the nearest filled slot
// on either side and sends a blended or whole row to receiveMorphValue. With no filled slot at
// all, no parameter changes.
void OChannel_StripEffect::applyMorph(int32_t index, float normalized)
{
    OParameterStorageBase* storage = getStorage();
    // NaN has to be stopped here: std::clamp would let it through, and converting it to an integer
    // below is undefined.
    if (!storage || std::isnan(normalized)) {
        return;
    }
    const double m = storage->toPlain(index, std::clamp(normalized, 0.0f, 1.0f));
    // With kMorphStepsPerSlot steps to a slot, a position two and a quarter slots along gives p =
    // 2.25, hence d = 2 and f = 0.25. The clamp ends at the last slot, where f is 0 and the upward
    // search has nothing to visit.
    const double p = std::clamp(m / kMorphStepsPerSlot, 0.0, double(kMorphSlots - 1));
    const int32_t d = int32_t(p);
    const double f = p - d;

    int32_t lower = kNotFilled;
    // The search starts at slot d itself and goes down past empty slots; the one for the upper
    // neighbour starts at d + 1 and goes up.
    for (int32_t r = d; r >= 0 && lower == kNotFilled; --r) {
        if (isSlotFilled(r)) {
            lower = r;
        }
    }
    int32_t upper = kNotFilled;
    for (int32_t r = d + 1; r < kMorphSlots && upper == kNotFilled; ++r) {
        if (isSlotFilled(r)) {
            upper = r;
        }
    }

    // An exact slot position needs no blend, so f == 0 falls through to the whole-row copy even
    // when both neighbours are filled.
    if (lower != kNotFilled && upper != kNotFilled && f != 0.0) {
        const MorphRow& l = morph_[std::size_t(lower)];
        const MorphRow& u = morph_[std::size_t(upper)];
        for (int32_t j = 0; j < kMorphColumns; ++j) {
            // For stored values 10 and 13 with f = 0.25 this gives 10.75, which is cut to 10;
            // truncation goes toward zero, so -10.75 becomes -10.
            const double v = (double(u[std::size_t(j)]) - l[std::size_t(j)]) * f + l[std::size_t(j)];
            receiveMorphValue(j + 1, int32_t(std::trunc(v)));
        }
        return;
    }
    // One row is taken unblended: the lower one if there is one, otherwise the first filled slot
    // above the position.
    const int32_t whole = lower != kNotFilled ? lower : upper;
    if (whole == kNotFilled) {
        return;
    }
    for (int32_t j = 0; j < kMorphColumns; ++j) {
        receiveMorphValue(j + 1, morph_[std::size_t(whole)][std::size_t(j)]);
    }
}

// Replaces the slot rows from a raw block. Size and tag are tested before the first write to
// morph_, so a rejected block leaves the table alone. No parameter moves until the morph position
// is next applied.
void OChannel_StripEffect::loadMorphBlock(const uint8_t* block, int64_t size)
{
    if (!block || size != kMorphBlockSize) {
        return;
    }
    // The const_cast only satisfies the stream's constructor; the block is read and not written.
    PZQXStream stream(const_cast<uint8_t*>(block), 0, kMorphBlockSize);
    uint32_t tag = 0;
    if (stream.read(&tag, 4) != 4 || tag != kMorphBlockTag) {
        return;
    }
    stream.seek(kMorphBlockSlotOffset, 0);
    for (int32_t s = 0; s < kMorphSlots; ++s) {
        for (int16_t& v : morph_[std::size_t(s)]) {
            stream.read(&v, 2);
        }
        // Skips the 6 padding bytes that follow each slot's 16-bit values, matching what
        // storeMorphBlock writes.
        stream.seek(6, 1);
    }
}

void OChannel_StripEffect::storeMorphBlock(uint8_t* block, int64_t size) const
{
    if (!block || size <= 0) {
        return;
    }
    PZQXStream stream(block, int32_t(std::min<int64_t>(size, kMorphBlockSize)), 0);
    const uint32_t tag = kMorphBlockTag;
    stream.write(&tag, 4);
    // A buffer of any other size gets no more than the tag, never a partial table.
    if (size != kMorphBlockSize) {
        return;
    }
    const uint32_t zeroWord = 0;
    // Seven zero words after the 4-byte tag bring the header to 32 bytes before the first slot.
    // The identifier is not filled in here; applyState adds it afterwards.
    for (int i = 0; i < 7; ++i) {
        stream.write(&zeroWord, 4);
    }
    const uint8_t padding[6] = {};
    for (int32_t s = 0; s < kMorphSlots; ++s) {
        for (const int16_t& v : morph_[std::size_t(s)]) {
            stream.write(&v, 2);
        }
        stream.write(padding, sizeof padding);
    }
}

void OChannel_StripEffect::setProgramName(const char* name)
{
    if (name) {
        programName_ = morphName(name);
    }
}

void OChannel_StripEffect::saveChStripData(OStream* stream)
{
    notify(kNotifySaveBegin, nullptr);
    ChStripValues values {};
    for (int32_t i = 0; i < kParamCount; ++i) {
        values[std::size_t(i)] = getNormalized(i);
    }
    if (stream) {
        writeChStripFile(probeByteOrder(), *stream, values, programName_, morph_);
    }
    notify(kNotifySaveEnd, nullptr);
}

// Returns false for data that cannot be read, in which case out may be partly overwritten and
// should be dropped. The stream position moves either way, which checkExtraState relies on.
bool OChannel_StripEffect::readStateData(OStream& stream, StateData& out)
{
    // Everything goes into copies, starting from what the effect holds: damaged data must leave
    // the effect as it was, and a document with fewer values keeps the others.
    for (int32_t i = 0; i < kParamCount; ++i) {
        out.values[std::size_t(i)] = getNormalized(i);
    }
    out.name = programName_;
    out.table = morph_;
    ChStripFileError error {};
    return readChStripFile(probeByteOrder(), stream, error, out.values, out.name, out.table);
}

void OChannel_StripEffect::loadChStripData(OStream* stream)
{
    notify(kNotifyLoadBegin, nullptr);
    if (!stream) {
        return;
    }
    StateData data;
    if (!readStateData(*stream, data)) {
        return;
    }
    // The table must be replaced before applyState, whose first step blends from morph_.
    morph_ = data.table;
    applyState(data.values.data(), data.name);
}

bool OChannel_StripEffect::checkExtraState(OStream* stream)
{
    // What loadChStripData reads, and nothing after it: bytes it would leave unread are not
    // part of any state this effect knows.
    StateData data;
    return stream != nullptr && readStateData(*stream, data) && stream->tell() == stream->getSize();
}

void OChannel_StripEffect::applyState(const float* values, const MorphName& name)
{
    const auto apply = [&](int32_t index) {
        const float v = values[index];
        // A NaN leaves that parameter at its current value instead of storing it; other values are
        // clamped to 0..1.
        if (!std::isnan(v)) {
            setNormalizedByIndex(index, std::clamp(v, 0.0f, 1.0f));
        }
    };
    // Morph first, so that the slots' values are overridden by the stored ones; Bypass
    // follows the section bypasses.
    apply(kMorph);
    for (int32_t i = 0; i < kMorph; ++i) {
        apply(i);
    }
    setProgramName(name.data());
    // The device gets these values, whatever it reports while the block goes out.
    DeviceValues plain {};
    if (chStripStorage_) {
        for (int32_t i = 0; i <= kMorph; ++i) {
            plain[std::size_t(i)]
                = int32_t(std::lround(chStripStorage_->toPlain(i, chStripStorage_->getNormalized(i))));
        }
    }

    if (chStripStorage_) {
        PZBX_Manager* manager = chStripStorage_->getMorphDataManager();
        PZBX_Data* found = manager->findByExactName(programName_.data());
        // When no installed set has this name, the manager's selection stays as it was, and the
        // block is sent all the same.
        if (found) {
            manager->setSelection(found);
        }
        uint8_t block[kMorphBlockSize] = {};
        storeMorphBlock(block, sizeof block);
        const std::array<uint8_t, 4> id = morphIdFor(found);
        std::copy(id.begin(), id.end(), block + kMorphBlockIdOffset);
        chStripStorage_->sendStateMorphBlock(programName_.data(), block, sizeof block);
    }
    notify(kNotifyLoadEnd, nullptr);
    writeStateToDevice(plain);
}

// Expects chStripStorage_ to be set, as applyState has checked. If the names differ and there is
// no installed set with an identifier, the result stays zeroed.
std::array<uint8_t, 4> OChannel_StripEffect::morphIdFor(PZBX_Data* found) const
{
    // The state names its data set but does not hold its identifier: the device keeps the one
    // it has for a set of that name, else the installed set's is taken.
    std::array<uint8_t, 4> id {};
    MorphName onDevice {};
    chStripStorage_->readMorphName(onDevice);
    if (std::strcmp(onDevice.data(), programName_.data()) == 0) {
        chStripStorage_->readMorphId(id);
    } else if (uint8_t installed[4] = {}; found && found->getId(installed)) {
        std::copy(std::begin(installed), std::end(installed), id.begin());
    }
    return id;
}

void OChannel_StripEffect::writeStateToDevice(const DeviceValues& plain)
{
    if (!chStripStorage_ || !chStripStorage_->getDevice()) {
        return;
    }
    IQBMemAPI* device = chStripStorage_->getDevice();
    const auto write = [&](int32_t index) {
        device->setValue(uint16_t(deviceAddress(index)), chStripStorage_->getUnit(),
            plain[std::size_t(index)], 0, 0, true);
    };
    // Morph goes first because the device moves its other values with it; the stored ones written
    // afterwards then win.
    write(kMorph);
    for (int32_t i = 0; i < kMorph; ++i) {
        write(i);
    }
}

} // namespace qb::chstrip
