#include "support/ChStripFixtures.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "chstrip/ChStripParameters.h"

// The module's factory hook: the tests make their factories directly, so this one only
// satisfies the framework.
OWqzFactory* newPluginFactory()
{
    return new qb::chstrip::OChannel_StripFactory(false);
}

namespace qb::test {

ChStripInstance::ChStripInstance(bool mono, const std::string& morphRoot)
    : factory_(mono, morphRoot)
{
    effect_ = static_cast<chstrip::OChannel_StripEffect*>(factory_.createEffect(&link_));
    factory_.createParameterStorage(effect_, mono ? 1 : 2);
    effect_->createVuBuffer(chstrip::meterCount(mono));
    effect_->attachCore(factory_.createPluginCore(effect_));
    effect_->initialize();
    // Selecting the program ran the morph once (Morph 0 applies slot 0, as on the device).
    effect_->setMorphingFlag(false);
    link_.notifications.clear();
    link_.changed.clear();
}

ChStripInstance::~ChStripInstance()
{
    effect_->releaseAll();
    delete effect_;
}

int32_t ChStripInstance::plain(int32_t index)
{
    return int32_t(storage().toPlain(index, storage().getNormalized(index)));
}

void ChStripInstance::setPlain(int32_t index, int32_t plain)
{
    effect_->setNormalizedByIndex(index, storage().toNormalized(index, float(plain)));
}

std::vector<uint8_t> makeMorphBlock(
    const chstrip::MorphTable& table, const std::array<uint8_t, 4>& id, const char* tag, std::size_t size)
{
    std::vector<uint8_t> block(std::max<std::size_t>(size, chstrip::kMorphBlockSize));
    std::memcpy(block.data(), tag, 4);
    std::memcpy(block.data() + 16, id.data(), 4);
    for (int s = 0; s < chstrip::kMorphSlots; ++s) {
        for (int j = 0; j < chstrip::kMorphColumns; ++j) {
            const auto v = uint16_t(table[std::size_t(s)][std::size_t(j)]);
            block[std::size_t(32 + 40 * s + 2 * j)] = uint8_t(v >> 8);
            block[std::size_t(33 + 40 * s + 2 * j)] = uint8_t(v);
        }
    }
    block.resize(size);
    return block;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace qb::test
