#pragma once
// Fixtures of the channel strip's effect tests: a host link that records what the effect
// tells it, one effect instance made the way the module makes it, morph blocks and
// morph-data folders written to disk.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chstrip/ChStripMorphTable.h"
#include "chstrip/MorphBlock.h"
#include "chstrip/OChannel_StripEffect.h"
#include "chstrip/OChannel_StripFactory.h"
#include "chstrip/OChannel_StripStorage.h"
#include "framework/OEffectWrapper.h"
#include "memapi/testsupport/FakeMemApi.h"

namespace qb::test {

// Records notifications (kinds) and reported parameter changes in order.
class RecordingLink : public OEffectWrapper {
public:
    std::vector<int32_t> notifications;
    std::vector<int32_t> changed;

    int32_t notify(int32_t kind, void*) override
    {
        notifications.push_back(kind);
        return 0;
    }
    int32_t query(int32_t, void*) override { return 0; }
    void parameterChanged(int32_t index) override { changed.push_back(index); }
    void getTimeInfo(TimeInfo*) override { }
    void getHostName(char* buffer) override { buffer[0] = 0; }
    bool queryFlag() override { return false; }
};

// One effect with its core and storage, built as the component builds it. morphRoot: the
// PZBX folder its storage scans (default: one that does not exist).
class ChStripInstance {
public:
    explicit ChStripInstance(bool mono = false, const std::string& morphRoot = "/nonexistent/PZBX");
    ~ChStripInstance();
    ChStripInstance(const ChStripInstance&) = delete;
    ChStripInstance& operator=(const ChStripInstance&) = delete;

    chstrip::OChannel_StripEffect& effect() { return *effect_; }
    chstrip::OChannel_StripStorage& storage() { return *effect_->getChStripStorage(); }
    RecordingLink& link() { return link_; }
    // Plain value (step) of a parameter now.
    int32_t plain(int32_t index);
    // Sets a parameter's plain value the way the host does (through the links).
    void setPlain(int32_t index, int32_t plain);

private:
    chstrip::OChannel_StripFactory factory_;
    RecordingLink link_;
    chstrip::OChannel_StripEffect* effect_;
};

// A morph block: the rows' values big-endian, the identifier, the tag; size bytes (the first
// 512 of them laid out, the rest zero).
std::vector<uint8_t> makeMorphBlock(const chstrip::MorphTable& table, const std::array<uint8_t, 4>& id,
    const char* tag = "PZBX", std::size_t size = chstrip::kMorphBlockSize);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// One call into the shared fake memory server, in the fields these tests compare; fields a
// call does not have stay 0.
struct ServerCall {
    std::string op;
    uint16_t address = 0;
    uint16_t channel = 0;
    uint16_t index = 0;
    int32_t value = 0;
    bool send = false;
    bool operator==(const ServerCall&) const = default;
};

// The server's calls in order; only those of op when op is given.
std::vector<ServerCall> serverCalls(const FakeMemApi& server, const std::string& op = {});
// Every record list setMorphingTable received, end record included.
std::vector<std::vector<MorphTableRecord>> morphTables(const FakeMemApi& server);
// Gives the fake the device's ranges as the strip knows them: each mapped kind the range and
// default of its parameter, every other kind the 16-bit range its names and slots need (the
// fake's default, 0..127, would clip them). An attached storage reads them back.
void useStripRanges(FakeMemApi& server);

} // namespace qb::test
