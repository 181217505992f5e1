// Switches the DSP effects of the four input strips on and off within the DSP's resource
// budget, changes their type, resolves what linking two strips to a stereo pair makes
// impossible, and keeps one effect window per effect type showing one strip at a time.
//
// Effect types: 0 channel strip (kind 0), 1..4 the amp models 0..3 (kind 1); the window slot
// of a strip is its type. Edit-button status in effectEditValueChanged: 0 disabled, 1 enabled
// and unchecked, 2 enabled and checked (a window shows the strip). GUI thread only.
#pragma once

#include "app/console/EffectWindow.h"
#include "app/console/IEffectChannels.h"
#include "app/core/SetupManagers.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>

namespace qb::app {

class SetupData;

class EffectManager : public QObject, public IEffectManager, public IEffectChannels {
    Q_OBJECT
public:
    explicit EffectManager(SetupData* setupData);
    ~EffectManager() override;

    static constexpr int kSlots = 5;

    // Makes the windows; without one no window opens.
    void setWindowFactory(EffectWindowFactory factory) { windowFactory_ = std::move(factory); }
    // The application's windows: the effect editor windows, answered about the strips by
    // this manager.
    void useEditorWindows();

    // The first non-zero of the strip's insert patches (channel strip pre, post, amp pre,
    // post), 0 for none.
    int currentEffect(int strip) const;
    int currentEffectType(int strip) const override;
    bool isEffectOn(int strip) const override;
    // The strip's effect is on and its type's window shows it.
    bool isShowingChannel(int strip) const;
    QWidget* effectWindow(int strip) const override;
    // The channel the window of slot shows, -1 for none (or no such slot).
    int windowChannel(int slot) const;

    // Whether effect type fits on the strip (the answers 0, 0x10 and 0x1000); any other
    // answer shows the no-resource message and gives false.
    bool checkResource(int strip, int type);
    bool setChannelEffectOn(int strip, bool on);
    bool setEffectOn(int strip, bool on);
    bool setLinkedEffectOn(int strip, bool on);
    // Inserts the strip's effect again at insert point (0 pre, else post).
    void setInsertPoint(int strip, int point);
    void changeEffectType(int strip, int type);
    // 2 shows the strip in its type's window, 1 closes it for the strip; others do nothing.
    void setWindowState(int strip, int state);
    void openWindow(int strip);
    void closeWindowFor(int strip);
    void closeTypeWindow(int slot);
    // Around the write of the link: before (linking only) and after it.
    void prepareLink(int strip, bool on);
    void finishLink(int strip, bool on);
    void pairChanged(int strip, bool linked);

    void showWindows();
    void hideWindows();
    // Posts a close to every window (they report closed as the user's close would).
    void closeWindows();
    void deleteWindows();
    // The warning box "Not enough FX resources." (through the application's message boxes).
    void showNoResourceMessage();

Q_SIGNALS:
    // Only ever false: switching an effect on was refused.
    void effectOnOffValueChanged(int strip, bool on);
    void effectEditValueChanged(int strip, int buttonStatus);

public Q_SLOTS:
    void slotEffectChannelChanged(int strip);
    void slotPZBWEffectStateChanged(int strip, int state, int fxType);
    void slotPZBWEffectStateChanged(int strip, int state);
    void slotDigitalLayoutChanged();

private:
    int kind(int strip) const;
    int slotOf(int strip) const;
    std::uint16_t device(int strip) const;
    bool paired(int strip) const;
    std::uint32_t resourceAnswer(int kind, int strip) const;
    // The edit status of a strip and, when paired, of its partner.
    void emitEditWithPartner(int strip, int status);
    void createWindow(int strip);

    SetupData* setupData_;
    IQBMemAPI* api_;
    std::array<int, kSlots> channels_;
    std::array<QPointer<EffectWindow>, kSlots> windows_;
    EffectWindowFactory windowFactory_;
};

} // namespace qb::app
