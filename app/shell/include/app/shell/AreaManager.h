// The main window's content: it creates the setup data (and with it the memory server), lays
// out the tool area and the two mixer areas, switches between the mixer, setup and about pages,
// and connects the console to the device and disconnects it, covering the console while the
// device is absent or not owned. It opens scene files given on the command line, handed over
// or dropped on the window. GUI thread only.
#pragma once

#include "app/areas/SceneFileOpener.h"
#include "app/areas/SetupView.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"
#include "updater/AboutView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace qb::app {

class DawMasterArea;
class MainWindow;
class MaskWidget;
class MixerArea;
class NotificationController;
class SceneHandOver;
class StatusObserver;
class ToolArea;

class AreaManager : public QWidget, public updater::AboutPageHost {
    Q_OBJECT
public:
    // Without a memory server (setupData()->hasServer() false) nothing but the setup data is
    // built, and nothing here may be called but the destructor.
    AreaManager(MainWindow* parent, SetupDataParts parts);
    // Stops the meters, unregisters the status observer, deletes the effect windows and the
    // pages (their controls unbind while the server lives), then the setup data.
    ~AreaManager() override;

    SetupData* setupData() const { return setupData_; }
    ToolArea* toolArea() const { return toolArea_; }
    MixerArea* mixerArea() const { return mixerArea_; }
    DawMasterArea* dawMasterArea() const { return dawMasterArea_; }
    SetupView* setupView() const { return setupView_; }
    updater::AboutView* aboutView() const { return aboutView_; }
    MaskWidget* mask() const { return mask_; }

    // Opens the device and starts it: status command 0, the editor's name, a dump request, a
    // version request, the meter patches and the meters; the cover goes. false in offline
    // mode, without a server, when the device is open already or when opening fails: then
    // the console is covered and the user warned 100 ms later, or, where the server says why
    // (its device link is not whole), the main window keeps the device away and says that
    // (MainWindow::keepDeviceAway).
    bool connectDevice();
    // Dims the console (unless the no-device cover is up) and closes the device.
    void closeDevice();
    // Shows or removes the cover; noDevice chooses "No device found." over plain dimming.
    // Nothing in offline mode.
    void showMask(bool show, bool noDevice);
    // The "No device found." cover is up.
    bool isMaskShown() const override;
    // The no-device cover's text: "No device found.", and on a second line why no device can be
    // looked for when the device socket is unknown (the runtime folder is not set).
    static QString noDeviceText();
    void openSceneFile(const QString& path) override;
    // What openSceneFile would take of path, changing nothing: a name ending in ".QB318" (any
    // letter case), then the scene memory's checks (SceneMemory::checkSceneFile), which read only
    // a regular file and say why not (none there any more, or a folder or a FIFO in its place).
    // The content, or nothing and why.
    std::optional<SceneFileContent> checkSceneFile(const QString& path, SceneFileRefusal* refusal) const;
    // Opens a scene a second start handed over as openSceneFile opens it, by the same checks, and
    // tells the second start first: a file refused is refused to it with its box's line, and then
    // the box shows; one taken opens only when the second start was told (SceneHandOver::open).
    void openHandedOverScene(SceneHandOver& handOver);
    // The device was ready once, and the main window's start scene was opened then (or there
    // was none).
    bool startSceneOpened() const { return sceneOpened_; }
    QString sceneFileFromDrop(const QDropEvent* event) const override;
    // Close the scene dialogs the tool area runs, unless a box or file dialog of theirs is open.
    void closeSceneStoreDialog();
    void closeImportSceneDialog();
    // Posts a close to every effect window (the device went away).
    void closeEffectWindows();
    // The device's sample rate as an index 0..5; 3 for any other rate or a failed read.
    int currentSampleRateIndex() const;

    void writeSettings(QXmlStreamWriter& writer);
    // false, nothing applied and the reason in *why, when the settings are refused.
    bool readSettings(QXmlStreamReader& reader, QString* why = nullptr);

public Q_SLOTS:
    void slotViewTypeChanged(int type);
    // Dims the console (unless the no-device cover is up) and, with showMessage, tells the
    // user that the device does not answer.
    void showDisable(bool showMessage);
    void showDisable();
    void slotChGtrFxTypeChanged(UINT32 value);

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createMask(bool noDevice);
    void deleteMask();
    void setEffectWindowsVisible(bool visible);
    void deletePages();

    MainWindow* mainWindow_;
    QPointer<updater::AboutView> aboutView_;
    QPointer<SetupView> setupView_;
    ToolArea* toolArea_ = nullptr;
    MixerArea* mixerArea_ = nullptr;
    DawMasterArea* dawMasterArea_ = nullptr;
    QWidget* inner_ = nullptr;
    SetupData* setupData_ = nullptr;
    MaskWidget* mask_ = nullptr;
    StatusObserver* statusObserver_ = nullptr;
    NotificationController* gtrFxWatch_ = nullptr;
    bool noDevice_ = true;
    bool sceneOpened_ = false;
};

} // namespace qb::app
