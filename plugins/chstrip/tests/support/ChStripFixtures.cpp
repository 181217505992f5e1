/*
 * Builds a ready channel strip effect without a real host, prepares input for it and turns a fake
 * memory server's call log into values that tests can compare. An instance joins storage, meter
 * buffer and core to one effect, and both its edits and its reads use the storage's conversion
 * between plain and normalized values. The log helpers only read the server. useStripRanges
 * changes it, so it has to run before whatever is to read those ranges.
 */
#include "support/ChStripFixtures.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "chstrip/ChStripParameters.h"

namespace qb::test {

ChStripInstance::ChStripInstance(bool mono, const std::string& morphRoot)
    : factory_(mono, morphRoot)
{
    // The effect is given the address of link_, so this object must stay in place for as long as
    // the effect lives.
    effect_ = static_cast<chstrip::OChannel_StripEffect*>(factory_.createEffect(&link_));
    factory_.createParameterStorage(effect_, mono ? 1 : 2);
    effect_->createVuBuffer(chstrip::meterCount(mono));
    effect_->attachCore(factory_.createPluginCore(effect_));
    effect_->initialize();
    // Selecting the program ran the morph once (Morph 0 applies slot 0, as on the device).
    effect_->setMorphingFlag(false);
    // Drops what construction itself reported, so a test finds only what its own steps cause.
    link_.notifications.clear();
    link_.changed.clear();
}

ChStripInstance::~ChStripInstance()
{
    // Runs in the destructor's body, while factory_ and link_ still exist.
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
    const chstrip::MorphBlock packed = chstrip::packMorphBlock(table, id);
    std::vector<uint8_t> block(packed.begin(), packed.end());
    // Grown to a full block first, so the four tag bytes fit even when size is 2; the last resize
    // then cuts or keeps the length asked for.
    block.resize(std::max<std::size_t>(size, chstrip::kMorphBlockSize));
    std::memcpy(block.data(), tag, 4);
    block.resize(size);
    return block;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<ServerCall> serverCalls(const FakeMemApi& server, const std::string& op)
{
    std::vector<ServerCall> out;
    for (const FakeMemCall& c : server.calls()) {
        if (!op.empty() && c.op != op) {
            continue;
        }
        // An argument the call did not record reads as 0.
        const auto arg = [&](std::size_t i) { return i < c.args.size() ? c.args[i] : 0; };
        ServerCall call { c.op };
        if (c.op == "getValue" || c.op == "getInitialValue") {
            call = { c.op, uint16_t(arg(0)), uint16_t(arg(1)), uint16_t(arg(2)) };
        } else if (c.op == "setValue") {
            // The recorded order differs from the fields: argument 2 is the value, 3 the index,
            // and 4 is left out.
            call = { c.op, uint16_t(arg(0)), uint16_t(arg(1)), uint16_t(arg(3)), int32_t(arg(2)),
                arg(5) != 0 };
        } else if (c.op == "getValueText") {
            call = { c.op, uint16_t(arg(0)), uint16_t(arg(1)), 0, int32_t(arg(2)) };
        } else if (c.op == "addObserver" || c.op == "removeObserver") {
            call = { c.op, uint16_t(arg(0)), uint16_t(arg(1)) };
        } else if (c.op == "isMorphEdited") {
            call.channel = uint16_t(arg(0));
        }
        out.push_back(call);
    }
    return out;
}

std::vector<std::vector<MorphTableRecord>> morphTables(const FakeMemApi& server)
{
    std::vector<std::vector<MorphTableRecord>> out;
    for (const FakeMemCall& c : server.calls()) {
        if (c.op == "setMorphingTable") {
            // Whole records only: the division drops trailing bytes that do not fill one.
            std::vector<MorphTableRecord> records(c.bytes.size() / sizeof(MorphTableRecord));
            std::memcpy(records.data(), c.bytes.data(), records.size() * sizeof(MorphTableRecord));
            out.push_back(std::move(records));
        }
    }
    return out;
}

void useStripRanges(FakeMemApi& server)
{
    // The wide range goes to every address from 0 to 162 first; the loop after it then narrows the
    // mapped ones, so the order matters.
    for (uint16_t address = 0; address < 163; ++address) {
        server.setRange(address, -32768, 65535, true);
    }
    for (const chstrip::ChStripAddressEntry* e = chstrip::chStripAddressMap(); e->index != kAddressMapEnd;
         ++e) {
        if (e->address < 163) {
            const ParameterDescriptor& d = chstrip::parameterDescriptors()[e->index];
            server.setRange(uint16_t(e->address), int32_t(d.min), int32_t(d.max));
            server.setDefault(
                uint16_t(e->address), int32_t(chstrip::programDescriptors()[0].values[e->index]));
        }
    }
}

} // namespace qb::test
