// Doubles of the console's managers for the setup data and the scene memory: a mute-and-solo
// object that keeps its saved on-states and records every call, and effect managers whose
// windows the test sets. With a journal, each call of the mute-and-solo double is also noted
// there (op "MuteSolo::<call>"), so its calls and the server's fall into one order.
#pragma once

#include "app/core/SetupManagers.h"

#include <QByteArray>

#include <array>
#include <string>
#include <vector>

namespace qb::test {

class FakeMemApi;

class FakeMuteSolo final : public qb::app::IMuteSolo {
public:
    explicit FakeMuteSolo(FakeMemApi* journal = nullptr);

    int channelCount() const override { return 6; }
    int outputChannelCount() const override { return 1; }
    QByteArray muteStatus() const override { return saved; }
    void appendMuteStatus(QByteArray& bytes) const override { bytes.append(saved); }
    void setMuteStatus(const QByteArray& bytes) override;
    void setStatusRecalled(bool recalled) override;
    void slotSceneRecall() override;
    void copyRow(int from, int to) override;

    QByteArray saved = QByteArray(6, '\xFF'); // the saved on-states of output 0
    bool statusRecalled = false;
    std::vector<std::string> calls; // in order, e.g. "setStatusRecalled(1)"

private:
    void record(const std::string& call, std::vector<std::int64_t> args = {}, const QByteArray& bytes = {});

    FakeMemApi* journal_;
};

class FakeEffectManager final : public qb::app::IEffectManager {
public:
    QWidget* effectWindow(int strip) const override
    {
        return strip >= 0 && strip < int(windows.size()) ? windows[strip] : nullptr;
    }

    std::array<QWidget*, 4> windows {}; // not owned
};

class FakeMasterEffectManager final : public qb::app::IMasterEffectManager {
public:
    QWidget* reverbWindow() const override { return window; }

    QWidget* window = nullptr; // not owned
};

} // namespace qb::test
