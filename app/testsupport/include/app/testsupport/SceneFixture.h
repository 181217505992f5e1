// A setup data over the recording fake server with doubles of the console's managers, as the
// scene tests build it; every call of the server and of the mute-and-solo double, the scene
// memory's sceneRecall and the setup data's channel-effect signals land in one ordered list.
#pragma once

#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"
#include "app/testsupport/FakeManagers.h"
#include "memapi/testsupport/FakeMemApi.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qb::test {

// A scene blob of `size` bytes (at least 64) that the memory server takes, its content
// depending on seed.
std::vector<std::uint8_t> sceneBlob(int seed, int size = 2888);
QByteArray bytesOf(const std::vector<std::uint8_t>& bytes);
// Setup-data parts whose server is the fake (both interfaces), no managers.
qb::app::SetupDataParts fakeServer(FakeMemApi& api);
// A "Scene" element of a scene file for slot, its blob sceneBlob(seed, 96): one the memory
// server takes. name is written as it is (escape it yourself).
QByteArray sceneElement(int slot, const char* name, int seed = 0);
// A scene file of these "Scene" elements and nothing more.
QByteArray sceneFileOf(const QByteArray& elements);
// A whole file, its name of any bytes (decodeFileName's form); empty when it cannot be read.
QByteArray readFileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);
// Every file below folder (its folders walked, links not followed) with its content, the paths as
// the system has them.
std::map<QByteArray, QByteArray> filesBelow(const QByteArray& folder);

class SceneFixture {
public:
    // deviceScene: what the fake server's getCurrentScene answers from the start.
    explicit SceneFixture(std::vector<std::uint8_t> deviceScene = sceneBlob(0));
    ~SceneFixture();

    qb::app::SetupData& setup() { return *setup_; }
    qb::app::SceneMemory& scenes() { return *setup_->sceneMemory(); }
    // The calls since the last clearCalls, as "op(arg,arg)" texts.
    std::vector<std::string> journal() const;
    void clearCalls() { api.clearCalls(); }
    // The mixer's saved mute states, insert points and effect types, each as hex bytes.
    void setMixerState(const char* mute, const char* insertPoints, const char* effectTypes);

    FakeMemApi api;
    FakeMuteSolo* muteSolo = nullptr; // owned by the setup data
    FakeEffectManager* effects = nullptr;
    FakeMasterEffectManager* master = nullptr;

private:
    std::unique_ptr<qb::app::SetupData> setup_;
};

} // namespace qb::test
