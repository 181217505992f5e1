// A small frameless top-level window that hosts the editor of one DSP effect: a channel
// effect (channel strip or one amp model) shown for one input strip at a time, or the master
// reverb. The editor comes from an effect-editor plug-in in "<application folder>/fx". The
// title bar carries close and minimise buttons, a file menu (open and save presets), the
// channel list and the preset list. The window deletes itself when closed. GUI thread only;
// its memory observer posts from the server's threads.
#pragma once

#include "app/console/EffectWindow.h"
#include "app/console/IEffectChannels.h"
#include "fxeditors/IQBEffect.h"
#include "memapi/IQBMemAPI.h"

#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class QMimeData;
class QPluginLoader;

namespace qb::app {

class ComboBoxBase;
class ComboBoxController;
class CustomComboBoxController;
class FxMemObserver;
class MySettings;
class PresetScanner;
class PushButtonController;
class SetupData;

// One loaded editor. The editor is a child of the window; the marker object, a child of the
// plug-in's root, lives as long as the record. The last record on a root detaches the plug-in
// from the memory server when it goes (the window deletes its editors first).
struct EffectPluginRecord {
    EffectPluginRecord(QObject* root, QWidget* editor, IQBEffect* effect);
    ~EffectPluginRecord();
    EffectPluginRecord(const EffectPluginRecord&) = delete;
    EffectPluginRecord& operator=(const EffectPluginRecord&) = delete;

    QPointer<QWidget> editor;
    QObject* marker;
    IQBEffect* effect;
    IQBEffectChFx* chFx;
    IQBEffectLumQ* lumQ;
    IQBEffectEarlierPresets* earlier; // null where the plug-in has no earlier presets
};

class EffectEditorWindow : public EffectWindow {
    Q_OBJECT
public:
    static constexpr int kMinEditorWidth = 417;
    static constexpr int kMinEditorHeight = 30;
    // The notice in place of a missing editor wraps its lines beyond this width.
    static constexpr int kMaxNoticeWidth = 720;

    // Builds and shows the window. kind: 0 channel strip, 1 amp (channel windows); reverbType:
    // 0 hall, 1 room, 2 plate (reverb window). mainRect: left, top, right, bottom of the main
    // window, for the first placement. channels answers for the input strips' effects (the
    // channel window's list and DSP unit); without it no strip counts as carrying an effect.
    EffectEditorWindow(SetupData* setup, IQBMemAPI* api, bool reverb, int kind, int reverbType, int ch,
        int unused1, int unused2, const QRect& mainRect, IEffectChannels* channels = nullptr);
    ~EffectEditorWindow() override;

    void setChannel(int ch) override;

    // For the managers and tests.
    int channel() const override { return channel_; }
    bool isReverb() const { return reverb_; }
    int reverbType() const { return reverbType_; }
    int effectKind() const { return kind_; }
    QWidget* currentEditor() const;
    IQBEffect* currentEffect() const { return current_ ? current_->effect : nullptr; }
    int loadedEditorCount() const { return int(records_.size()); }
    ComboBoxController* channelList() const { return chCombo_; }
    CustomComboBoxController* presetList() const { return presetCombo_; }
    // Every folder the preset list was asked to show has been read into it (the folders are
    // read on a thread of their own, so that a large one never holds up the window).
    bool presetsListed() const;
    // The warning when the preset list cannot be read for want of a thread (a box over the window,
    // its text on stderr too); why: the system's words.
    static QString presetsNotListedText(const QString& why);
    QSize editorSize() const { return editorSize_; }

    // Loads a preset file into the current editor; false (with the warning shown, where there
    // is one) when it fails.
    bool loadPreset(const QString& path);
    // The preset file a drag or drop carries, or an empty string.
    static QString droppedPresetPath(const QMimeData* data);
    // The plug-in libraries ("*.so") of folder that may be loaded: none when the folder may be
    // changed by another user, and only regular files that no other user may change (each
    // refusal is reported, see qb::osal::reportRefusal, and with refusals set appended to it
    // as a sentence for the user naming the file or folder and why). Absolute paths, in
    // folder order.
    static QStringList pluginFiles(const QString& folder, QStringList* refusals = nullptr);
    // Why the window shows no editor, as the window shows it below its title bar (which file
    // of the plug-in folder was refused or failed, and why); null or hidden while an editor
    // is shown.
    QLabel* notice() const { return notice_; }
    // Where a window of size opens when it has no stored position: below the main window
    // (mainRect: left, top, right, bottom), then clear of the other effect windows shown, on
    // one of the screens' available areas; when no such place exists, the first one pulled
    // onto the main window's screen.
    static QPoint firstPlace(const QRect& mainRect, const QSize& size, bool reverb,
        const std::vector<QRect>& others, const std::vector<QRect>& screens);
    // The font, margins and colours both title-bar lists share.
    static void styleList(ComboBoxBase* list);

public:
    using EffectWindow::closed;

Q_SIGNALS:
    // closed(ch, state, fxType) of the base goes with this one, for receivers that take two
    // arguments. fxType: the reverb type, else the effect kind.
    void closed(int ch, int state);

public Q_SLOTS:
    void clicked_closeButton();
    void clicked_minimizeButton();
    void clicked_menuButton();
    void fileOpen();
    void fileSave();
    void selected_chCombo(int index);
    void selected_presetCombo(int index);
    void slotDigitalLayoutChanged();
    void samplingFrequencyChanged(int fs);
    void samplingFrequencyChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void customEvent(QEvent* event) override;
    // Follows the current editor's size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Loads the first plug-in of the folder that edits this window's effect; without one the
    // window's notice says why.
    bool loadEditorPlugin(bool reverb);
    // The effect as the user knows it: the window's title, with the amp model or reverb type.
    QString effectName() const;
    // Why file could not be loaded: the system's reason where Qt's would be untrue.
    static QString loadFailure(const QString& file, const QPluginLoader& loader);
    // Shows lines in place of the editor, the window sized to them; no lines hide it.
    void showNotice(const QStringList& lines);
    static QString untrustedText(const char* why);
    void sizeToEditor(IQBEffect* effect, QWidget* editor);
    void fitEditor(const QSize& wanted, QWidget* editor);
    void setReverbType(int type);
    void rebuildChannelList();
    void emitClosed(int ch, int fxType);
    QString workingFolder() const;
    void rememberWorkingFolder(const QString& file);
    void listPresetFolder();
    void addPresets(const QString& folder, bool clear);
    void selectOrAddPreset(const QString& path);
    // The entry of the file path names, or -1.
    int presetIndexOf(const QString& path) const;
    void appendPreset(const QString& path, const QString& identity);
    void placeWindow(const QRect& mainRect);
    void emitClosedAndStorePosition();
    static void emitBoth(EffectEditorWindow* w, int ch, int fxType);

    SetupData* setup_;
    IQBMemAPI* api_;
    IEffectChannels* channels_;
    bool reverb_;
    int kind_;
    int reverbType_;
    int channel_;
    std::unique_ptr<FxMemObserver> observer_;
    std::vector<std::unique_ptr<EffectPluginRecord>> records_;
    EffectPluginRecord* current_ = nullptr;
    ComboBoxController* chCombo_ = nullptr;
    CustomComboBoxController* presetCombo_ = nullptr;
    PushButtonController* closeButton_ = nullptr;
    QLabel* notice_ = nullptr;
    std::unique_ptr<MySettings> settings_;
    QMap<int, QString> presetOfChannel_;
    std::unique_ptr<PresetScanner> presetScanner_;
    QHash<QString, int> presetIndex_; // the preset list's entries by the identity of their file
    bool presetProblemShown_ = false; // since the last folder whose reading started
    QPixmap toolbarLeft_;
    QPixmap toolbarRight_;
    QPixmap toolbarCentre_;
    QSize editorSize_ { kMinEditorWidth, kMinEditorHeight };
    bool dialogOpen_ = false;
    bool closeRequested_ = false;
    int folderIndex_ = 0;
    bool dragging_ = false;
    QPoint dragStart_;
};

} // namespace qb::app
