/*
 * Lays out the editor's main area, covers it with a mask while the device is out of reach, and
 * moves the device link between open and closed. Status events posted to customEvent drive most of
 * this: an arrival removes the mask and runs connectDevice, a loss puts the mask up, closes the
 * device and then its dialogs. Scene files come from the start path, a drop or a second start, and
 * pass checkSceneFile before the scene memory takes them. The mask pointer and its kind flag are
 * shared state that showMask, closeDevice and showDisable rely on.
 */
#include "app/shell/AreaManager.h"

#include "app/areas/MaskWidget.h"
#include "app/areas/NotificationController.h"
#include "app/areas/SetupView.h"
#include "app/areas/ToolArea.h"
#include "app/console/MasterEffectManager.h"
#include "app/core/AppEvents.h"
#include "app/core/MyMessageBox.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneMemory.h"
#include "app/core/SettingsFile.h"
#include "app/core/SingleInstance.h"
#include "app/core/StatusObserver.h"
#include "app/core/StatusObserverEvent.h"
#include "app/mixer/DawMasterArea.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/MixerArea.h"
#include "app/shell/MainWindow.h"
#include "com/ErrorReason.h"
#include "memapi/model/ParamAddress.h"
#include "usbdriver/WireProtocol.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace qb::app {

namespace {

namespace mem = qb::mem;

// The sum of the parts set in the constructor: 306 + 175 wide plus margins of 2 and 2 gives 485,
// and 29 + 472 high plus margins of 2 and 1 gives 504. Change one and the others must follow.
constexpr QSize kWindowSize(485, 504);
constexpr int kTitleBandHeight = 29;
constexpr int kShowDisableDelayMs = 100;

// Equal minimum and maximum sizes pin the widget, so no later resize can stretch it.
void setFixedGeometry(QWidget* widget, const QRect& rect)
{
    widget->setGeometry(rect);
    widget->setMinimumSize(rect.size());
    widget->setMaximumSize(rect.size());
}

bool hasSceneFileName(const QString& path)
{
    // Only the ending counts, in either case: "Lead.qb318" passes, "Lead.QB318.bak" does not.
    return path.endsWith(QStringLiteral(".QB318"), Qt::CaseInsensitive);
}

bool isSceneFile(const QString& path)
{
    return isRegularFile(path) && hasSceneFileName(path);
}

// Closes a scene dialog as the user would, unless it has a box or file dialog of its own open.
void postCloseUnlessBusy(QDialog* dialog)
{
    // The search covers all descendants, so a box nested deeper also keeps the dialog open. The
    // close is posted, not called, so the caller finishes its own steps before the dialog reacts.
    if (!dialog || !dialog->findChildren<QDialog*>().isEmpty())
        return;
    QCoreApplication::postEvent(dialog, new QEvent(QEvent::Close));
}

} // namespace

AreaManager::AreaManager(MainWindow* parent, SetupDataParts parts)
    : QWidget(parent)
    , mainWindow_(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::black));
    setPalette(palette);
    setAutoFillBackground(true);

    setupData_ = new SetupData(this, std::move(parts));
    // Without a server only the setup data exists: no child areas, observer or watch are made. The
    // destructor tests the same condition before it touches the model.
    if (!setupData_->hasServer())
        return;

    inner_ = new QWidget(this);
    QPalette innerPalette = inner_->palette();
    innerPalette.setBrush(
        QPalette::All, QPalette::Window, QBrush(QPixmap(QStringLiteral(":/images/qb_318_back.png"))));
    inner_->setPalette(innerPalette);
    inner_->setAutoFillBackground(true);
    toolArea_ = new ToolArea(inner_, setupData_);
    setFixedGeometry(toolArea_, QRect(0, 0, 481, 27));
    mixerArea_ = new MixerArea(inner_, setupData_);
    setFixedGeometry(mixerArea_, QRect(0, kTitleBandHeight, 306, 448));
    dawMasterArea_ = new DawMasterArea(inner_, setupData_);
    setFixedGeometry(dawMasterArea_, QRect(306, kTitleBandHeight, 175, 472));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(2, 2, 2, 1);
    layout->addWidget(inner_);

    connect(setupData_, &SetupData::viewTypeChanged, this, &AreaManager::slotViewTypeChanged);
    // Connecting does not replay the current value, so the view already selected is applied by
    // hand.
    slotViewTypeChanged(setupData_->viewType());

    IModelService* model = setupData_->modelService();
    statusObserver_ = new StatusObserver(this);
    // The observer is registered before the connection is queried, so a change that falls between
    // the two steps is still reported.
    model->addStatusObserver(statusObserver_);
    if (model->isDeviceConnected() != S_OK)
        showMask(true, true);

    // SLOT() is matched as text at run time. Renaming the slot or changing its parameter type
    // still compiles, but the notification would no longer arrive.
    gtrFxWatch_ = new NotificationController(setupData_->memApi(), this, mem::GtrFxType, 0,
        SLOT(slotChGtrFxTypeChanged(UINT32)), Qt::AutoConnection);
}

AreaManager::~AreaManager()
{
    if (setupData_->hasServer()) {
        IModelService* model = setupData_->modelService();
        model->stopMeters();
        // Unregistered before it is deleted, so the model is not left with a pointer to a dead
        // observer.
        model->removeStatusObserver(statusObserver_);
        delete statusObserver_;
        if (auto* effects = dynamic_cast<EffectManager*>(setupData_->effectManager()))
            effects->deleteWindows();
        if (auto* master = dynamic_cast<MasterEffectManager*>(setupData_->masterEffectManager()))
            master->deleteWindow();
    }
    // Everything bound to the server unbinds before the setup data releases it.
    deletePages();
    delete gtrFxWatch_;
    // Explicit deletes fix the order: the areas inside go first, as they were built on the setup
    // data deleted last.
    delete inner_;
    delete setupData_;
}

void AreaManager::deletePages()
{
    // The pages are created for the main window and not inside inner_, so deleting inner_ would
    // not remove them.
    delete setupView_;
    delete aboutView_;
}

// Closes whichever page is open before opening another, so two pages never stay tracked at once.
// Type 0 shows the main area alone, 1 the setup page and 2 the about page; another value just
// closes the open page.
void AreaManager::slotViewTypeChanged(int type)
{
    if (aboutView_)
        aboutView_->close();
    if (setupView_)
        setupView_->close();
    aboutView_ = nullptr;
    setupView_ = nullptr;
    const auto showPage = [this](BaseArea* page) {
        // 29 is the top margin of 2 plus the tool area's height of 27, so the page starts right
        // below the tool area and leaves it visible.
        page->move(2, kTitleBandHeight);
        page->show();
        mainWindow_->setMinimumSize(kWindowSize);
        mainWindow_->setMaximumSize(kWindowSize);
        mainWindow_->resize(kWindowSize);
    };
    switch (type) {
    case 0:
        mainWindow_->resize(kWindowSize);
        resize(kWindowSize);
        break;
    case 1:
        setupView_ = new SetupView(mainWindow_, setupData_, this);
        showPage(setupView_);
        break;
    case 2:
        aboutView_ = new updater::AboutView(mainWindow_, setupData_, this);
        showPage(aboutView_);
        break;
    default:
        break;
    }
    // The cover stays above a page that opens under it.
    if (mask_)
        mask_->raise();
}

QString AreaManager::noDeviceText()
{
    QString text = tr("No device found.");
    // Where the device cannot even be looked for, say why.
    if (const std::string problem = wire::deviceSocketPathProblem(); !problem.empty())
        text += QLatin1Char('\n') + QString::fromStdString(problem);
    return text;
}

void AreaManager::createMask(bool noDevice)
{
    // Both corners belong to the rectangle, hence the - 1: at 485 by 504 it runs from (0, 29) to
    // (484, 503), which is 485 by 475. The title band stays uncovered.
    const QRect area(QPoint(0, kTitleBandHeight), QPoint(width() - 1, height() - 1));
    mask_ = noDevice ? new MaskWidget(mainWindow_, area, QColor(17, 17, 17, 255), noDeviceText())
                     : new MaskWidget(mainWindow_, area, QColor(64, 64, 64, 128), QString());
}

void AreaManager::deleteMask()
{
    delete mask_;
    // A null pointer means that no mask is up. createMask overwrites the pointer without deleting,
    // so it must only run when this is null.
    mask_ = nullptr;
}

// Shows or removes the mask and keeps the blind setting in step: enabled with a mask, disabled
// without. The second argument picks the opaque cover with the "No device found." text or the
// half-transparent one. In offline mode nothing changes, neither mask nor setting.
void AreaManager::showMask(bool show, bool noDevice)
{
    if (ToolArea::isOfflineMode())
        return;
    if (!mask_) {
        noDevice_ = noDevice;
        if (!show) {
            setupData_->setBlindEnabled(false);
            return;
        }
        createMask(noDevice);
        mask_->show();
        mask_->raise();
        setupData_->setBlindEnabled(true);
        return;
    }
    // Colour and text are given when the mask is built, so a change of kind needs a new one. It
    // stays unshown until the branch below shows it, or deletes it again when show is false.
    if (noDevice != noDevice_) {
        noDevice_ = noDevice;
        deleteMask();
        createMask(noDevice);
    }
    if (show) {
        mask_->show();
        mask_->raise();
        setupData_->setBlindEnabled(true);
    } else {
        deleteMask();
        setupData_->setBlindEnabled(false);
    }
}

bool AreaManager::isMaskShown() const
{
    // True for the no-device mask only, not for the dimmed one. The flag keeps its last value
    // after a mask is deleted, so the pointer has to be tested too.
    return mask_ && noDevice_;
}

void AreaManager::closeDevice()
{
    // A no-device mask already up is kept: dimming here would replace it and lose its text.
    if (!isMaskShown())
        showMask(true, false);
    IQBMemAPI* api = setupData_->memApi();
    if (api && api->isDeviceOpen() == S_OK)
        api->closeDevice();
}

// Opens the device, brings the editor and device into step and removes the mask. True means that
// this call opened it; false covers offline mode, no API, a failed open and also a device that was
// open already.
bool AreaManager::connectDevice()
{
    if (ToolArea::isOfflineMode())
        return false;
    IQBMemAPI* api = setupData_->memApi();
    if (!api || api->isDeviceOpen() == S_OK)
        return false;
    // The result is dropped on purpose: a reason left from an earlier call must not be taken below
    // for the cause of this open's failure.
    CoTakeErrorReason();
    if (FAILED(api->openDevice())) {
        // A device link that is not whole says why: the device is kept away, and the user told.
        if (const std::string why = CoTakeErrorReason(); !why.empty() && mainWindow_) {
            mainWindow_->keepDeviceAway(why);
            return false;
        }
        // A failure without a stated reason is reported later, from the event loop. With this
        // object as context, the call is dropped if the area manager is destroyed first.
        QTimer::singleShot(kShowDisableDelayMs, this, qOverload<>(&AreaManager::showDisable));
        return false;
    }
    if (IModelService* model = setupData_->modelService()) {
        const int index = currentSampleRateIndex();
        if (index != setupData_->samplingFrequency())
            setupData_->setSamplingFrequency(index);
        static const char kEditorName[] = "EDITOR\n1.0.1";
        model->sendCommand(kCmdStatusCommand, nullptr, 0);
        // sizeof counts the closing zero too: 6 + 1 + 5 characters plus 1 make 13 bytes. Turning
        // the array into a pointer would send the pointer's size instead.
        model->sendCommand(kCmdText, kEditorName, sizeof kEditorName);
        model->sendCommand(kCmdDumpRequestAll, nullptr, 0);
        model->sendCommand(kCmdVersionRequest, nullptr, 0);
        const int output = setupData_->outputChannel();
        // Only outputs 0 and 1 are passed on to the two meters; with another value their setting
        // is left as it is.
        if (output == 0 || output == 1) {
            api->setValue(mem::PatchMasterMeter, 0, output, 0, 0, true);
            api->setValue(mem::PatchDawMeter, 0, output, 0, 0, true);
        }
        model->startMeters();
    }
    // The mask goes last, so the controls stay covered until the requests above are sent. Either
    // kind is removed here.
    if (mask_) {
        setupData_->setBlindEnabled(false);
        deleteMask();
    }
    return true;
}

// Turns the model's rate into the index that the setup data uses. 96000 has no case of its own and
// gets 3 from the default, as does an unlisted rate; a missing model or a failed query gives 3 as
// well.
int AreaManager::currentSampleRateIndex() const
{
    std::int32_t rate = 0;
    IModelService* model = setupData_->modelService();
    if (!model || FAILED(model->getSampleRate(&rate)))
        return 3;
    switch (rate) {
    case 44100:
        return 0;
    case 48000:
        return 1;
    case 88200:
        return 2;
    case 176400:
        return 4;
    case 192000:
        return 5;
    default:
        return 3;
    }
}

void AreaManager::showDisable()
{
    showDisable(true);
}

void AreaManager::showDisable(bool showMessage)
{
    // With the no-device mask up the user already knows the cause, so neither the mask nor the
    // message follows.
    if (isMaskShown())
        return;
    showMask(true, false);
    if (showMessage)
        MyMessageBox::show(QMessageBox::Warning, this,
            tr("Failed to communicate to %1.\nPlease restart %1 and tarnQuil.").arg(QStringLiteral("QB318")),
            QMessageBox::Ok, QMessageBox::NoButton);
}

void AreaManager::slotChGtrFxTypeChanged(UINT32 value)
{
    setupData_->slotChGtrFxTypeChanged(value);
}

void AreaManager::customEvent(QEvent* event)
{
    // The cast filters by class, so an event that merely shares a type number is ignored.
    const auto* status = dynamic_cast<const StatusObserverEvent*>(event);
    if (!status)
        return;
    switch (int(event->type())) {
    case kStoreCompletedEvent:
        toolArea_->finishStore();
        break;
    case kDeviceReadyEvent:
        if (!sceneOpened_) {
            // Set before the opening, which may show a box and run a nested event loop: a second
            // ready event arriving there, or after a reconnect, must not open the start scene
            // again.
            sceneOpened_ = true;
            if (mainWindow_)
                openSceneFile(mainWindow_->scenePath());
        }
        break;
    case kConnectionStatusEvent:
        if (status->value() != 0) {
            // The device belongs to the host side: its arrival is not ours to take.
            if (setupData_->isDeviceAway())
                break;
            setupData_->setBlindEnabled(false);
            // The mask goes before the attempt to connect. If that fails, connectDevice brings
            // back a dimmed one, either through the delayed message or through keepDeviceAway.
            showMask(false, true);
            connectDevice();
        } else {
            setupData_->setBlindEnabled(true);
            // Must come before closeDevice, which then finds the no-device mask and leaves it. The
            // blind setting is made separately above because showMask does nothing in offline
            // mode.
            showMask(true, true);
            closeDevice();
            closeEffectWindows();
            closeSceneStoreDialog();
            closeImportSceneDialog();
        }
        break;
    case kSampleRateEvent:
        setupData_->setSamplingFrequency(status->value());
        break;
    default:
        break;
    }
}

void AreaManager::openSceneFile(const QString& path)
{
    // An empty path is an ordinary case: no scene was named at the start, or the drop held no
    // scene file.
    if (path.isEmpty())
        return;
    SceneFileRefusal refusal;
    std::optional<SceneFileContent> content = checkSceneFile(path, &refusal);
    if (!content) {
        SceneMemory::showRefusal(this, path, refusal, false);
        return;
    }
    // The content that passed the check is handed on, so the file is not read a second time and
    // cannot differ from what was checked.
    setupData_->sceneMemory()->takeSceneFile(this, path, std::move(*content), false);
    toolArea_->slotUpdateSceneList();
}

std::optional<SceneFileContent> AreaManager::checkSceneFile(
    const QString& path, SceneFileRefusal* refusal) const
{
    // The name is tested first, so a file with another ending is refused without being opened.
    // Whenever nullopt is returned, the refusal holds the reason for the caller to show.
    if (!hasSceneFileName(path)) {
        *refusal = { tr("%1 is not a scene file (*.QB318)."), {} };
        return std::nullopt;
    }
    // What is at the name now: a scene that waited may have been removed or replaced since, and
    // the opening says so in the system's words ("No such file or directory", "it is not a
    // regular file").
    return setupData_->sceneMemory()->checkSceneFile(path, false, refusal);
}

void AreaManager::openHandedOverScene(SceneHandOver& handOver)
{
    const QString path = handOver.path();
    SceneFileRefusal refusal;
    std::optional<SceneFileContent> content = checkSceneFile(path, &refusal);
    if (!content) {
        // The second start's line is the box's, its name shown as that start shows names.
        handOver.refuse(SceneVerdict::kRefused, refusal.line(QString::fromUtf8(escapedFileName(path))));
        SceneMemory::showRefusal(this, path, refusal, false);
        return;
    }
    // Nothing runs between the answer and the opening: what the second start was told is done.
    if (!handOver.open())
        return;
    setupData_->sceneMemory()->takeSceneFile(this, path, std::move(*content), false);
    toolArea_->slotUpdateSceneList();
}

// Looks at the first URL only: dropping "a.txt" together with "b.QB318" gives an empty path if
// "a.txt" comes first. Empty stands for nothing usable, and a null event is allowed.
QString AreaManager::sceneFileFromDrop(const QDropEvent* event) const
{
    const QMimeData* data = event ? event->mimeData() : nullptr;
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QString path = localFileName(data->urls().constFirst());
    return isSceneFile(path) ? path : QString();
}

void AreaManager::dragEnterEvent(QDragEnterEvent* event)
{
    // Leaving the event unaccepted makes Qt refuse the drag, so no drop follows for other files.
    if (!sceneFileFromDrop(event).isEmpty())
        event->acceptProposedAction();
}

void AreaManager::dropEvent(QDropEvent* event)
{
    // The question about unsaved changes comes first, as opening replaces scenes; if it is
    // declined, the drop ends without opening anything.
    if (toolArea_->confirmSaveChanges())
        openSceneFile(sceneFileFromDrop(event));
    event->acceptProposedAction();
}

void AreaManager::closeSceneStoreDialog()
{
    postCloseUnlessBusy(toolArea_->storeDialog());
}

void AreaManager::closeImportSceneDialog()
{
    postCloseUnlessBusy(toolArea_->importDialog());
}

void AreaManager::closeEffectWindows()
{
    // The managers are held through interfaces, and one of another class or none at all gives null
    // here and is skipped.
    if (auto* effects = dynamic_cast<EffectManager*>(setupData_->effectManager()))
        effects->closeWindows();
    if (auto* master = dynamic_cast<MasterEffectManager*>(setupData_->masterEffectManager()))
        master->closeWindow();
}

// Called from showEvent and hideEvent, so the separate effect windows appear and vanish together
// with the main area.
void AreaManager::setEffectWindowsVisible(bool visible)
{
    auto* effects = dynamic_cast<EffectManager*>(setupData_->effectManager());
    auto* master = dynamic_cast<MasterEffectManager*>(setupData_->masterEffectManager());
    if (effects)
        visible ? effects->showWindows() : effects->hideWindows();
    if (master)
        visible ? master->showWindow() : master->hideWindow();
}

void AreaManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setEffectWindowsVisible(true);
}

void AreaManager::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setEffectWindowsVisible(false);
}

void AreaManager::closeEvent(QCloseEvent* event)
{
    if (IQBMemAPI* api = setupData_->memApi())
        api->clearModified();
    // Closing either widget closes the other. Qt answers close() on a widget already closing with
    // true at once, so the two do not call each other without end. Settings are saved only when
    // the close starts at the main window, which saves before it closes this one.
    if (mainWindow_)
        mainWindow_->closeWithoutSaving();
    event->accept();
}

void AreaManager::writeSettings(QXmlStreamWriter& writer)
{
    writeAreaSettings(writer, *setupData_);
}

bool AreaManager::readSettings(QXmlStreamReader& reader, QString* why)
{
    // The callback lets the settings reader refresh the scene list without knowing the tool area.
    return readAreaSettings(
        reader, *setupData_, [this] { toolArea_->slotUpdateSceneList(); }, why);
}

} // namespace qb::app
