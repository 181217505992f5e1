/*
 * Checks a saved component chunk completely before it writes to the device. applyEarlierState()
 * tests length and tag, reads the floats through BytesSource, turns each into a device value with
 * savedDeviceValue(), and calls setValue() only when the whole list has passed.
 */
#include "EarlierPresets.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "framework/vst3/StateChunk.h"

namespace qb::fxeditors {

using namespace Kolvarden;

namespace {

class BytesSource : public qb::framework::vst3::ChunkSource {
public:
    explicit BytesSource(const QByteArray& bytes)
        : bytes_(bytes)
    {
    }
    tresult read(void* buffer, int32_t length, int32_t* done) override
    {
        // Near the end of the array the count shrinks to what is left, down to 0, and the result
        // stays kResultOk, so a short read shows only in done.
        const int32_t n = int32_t(std::min<qsizetype>(length, bytes_.size() - pos_));
        std::memcpy(buffer, bytes_.constData() + pos_, size_t(n));
        pos_ += n;
        *done = n;
        return kResultOk;
    }

private:
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

// The device value an earlier editor saved as value for a parameter over min..max. It wrote
// float((device value - min) / (max - min)); any other float is not from its files, whatever
// the chunk's length.
std::optional<int32_t> savedDeviceValue(float value, int32_t min, int32_t max)
{
    // Without a span there is nothing to divide by, so 0 alone is accepted and means min.
    if (max <= min)
        return value == 0.0f ? std::optional<int32_t>(min) : std::nullopt;
    const double span = double(max) - double(min);
    const double step = std::round(double(value) * span);
    // Over 0..10, 0.3f rounds to step 3 and converts back to the same float, giving 3; 0.35f also
    // rounds to 3 but does not convert back, so it is refused. NaN fails the last test too.
    if (step < 0.0 || step > span || float(step / span) != value)
        return std::nullopt;
    return int32_t(double(min) + step);
}

} // namespace

bool applyEarlierState(
    const std::vector<int>& addresses, int leading, IQBMemAPI* api, int unit, const QByteArray& chunk)
{
    const auto count = int32_t(addresses.size());
    if (!api || chunk.size() != 4 + qsizetype(count) * qb::framework::vst3::kChunkValueBytes
        || !chunk.startsWith(QByteArray(qb::framework::vst3::kHardwareChunkTag, 4)))
        return false;
    BytesSource source(chunk);
    const qb::framework::vst3::ChunkRead read = qb::framework::vst3::readChunkValues(source, count);
    if (!read.accepted)
        return false;
    struct Write {
        uint16_t address;
        int32_t value;
    };
    std::vector<Write> writes;
    for (int32_t i = 0; i < count; ++i) {
        const auto address = uint16_t(addresses[size_t(i)]);
        int32_t min = 0, max = 0, isSigned = 0;
        if (api->getRange(address, &min, &max, &isSigned) != S_OK)
            return false;
        const std::optional<int32_t> saved = savedDeviceValue(read.values[size_t(i)], min, max);
        if (!saved)
            return false;
        const Write w { address, *saved };
        // Addresses 5, 9, 7 with leading 9 are written as 9, 5, 7.
        if (address == leading)
            writes.insert(writes.begin(), w);
        else
            writes.push_back(w);
    }
    for (const Write& w : writes)
        if (FAILED(api->setValue(w.address, uint16_t(unit), w.value, 0, 0, true)))
            return false;
    return true;
}

} // namespace qb::fxeditors
