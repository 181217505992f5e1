#include "app/shell/MainWindow.h"

#include "app/console/QBUtilities.h"
#include "app/core/AppEvents.h"
#include "app/core/MyMessageBox.h"
#include "app/core/MySettings.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneMemory.h"
#include "app/core/SettingsFile.h"
#include "app/core/SingleInstance.h"
#include "app/core/WindowPlacement.h"
#include "app/mixer/ConsoleManagers.h"
#include "app/shell/AreaManager.h"
#include "app/shell/StopSignals.h"
#include "osal/CDQSwitcherLow.h"
#include "osal/CMySwitchHandler.h"
#include "updater/UpdaterProcess.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QMutexLocker>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QXmlStreamWriter>
#include <QtDebug>

#include <climits>
#include <cstdio>
#include <utility>

namespace qb::app {

namespace {

SetupDataParts applicationParts()
{
    SetupDataParts parts;
    addConsoleManagers(parts);
    return parts;
}

} // namespace

MainWindow::MainWindow()
    : MainWindow(applicationParts())
{
}

MainWindow::MainWindow(SetupDataParts parts)
    : QFrame(nullptr)
    , switcher_(new CDQSwitcherLow)
{
    const struct {
        const char* family;
        int size;
    } fonts[] = { { "Orvane EBM7 Bold", 7 }, { "Orvane EBM7 Regular", 7 }, { "Orvane EBM8 Expanded", 8 },
        { "Orvane EBM8 Regular", 8 }, { "Orvane EBM10 Bold", 10 } };
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        fonts_[i] = NS_QBUtilities::createFont(this, QString::fromLatin1(fonts[i].family), fonts[i].size);

    // The window draws its own title band (the tool area): no frame, but the system's minimise.
    setWindowFlags(
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("tarnQuil QB318"));
    setWindowIcon(QIcon(QStringLiteral(":/images/qb318_icon_128.png")));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(83, 83, 83));
    setPalette(palette);
    setAutoFillBackground(true);

    areaManager_ = new AreaManager(this, std::move(parts));
    // A second start hands its scene path over and raises this window; it is told whether the
    // scene is taken.
    auto* receiver = new SceneNameReceiver(this);
    receiver->setTaker([this](const QString&) { return sceneVerdict(); });
    connect(receiver, &SceneNameReceiver::sceneHandedOver, this, &MainWindow::slotSceneHandedOver);
    connect(receiver, &SceneNameReceiver::activateRequested, this, &MainWindow::activateFromSecondInstance);
    pendingTimer_ = new QTimer(this);
    pendingTimer_->setInterval(kPendingPollMs);
    connect(pendingTimer_, &QTimer::timeout, this, &MainWindow::openPendingScenes);
    // Stored scenes reach the settings file at once, so that a crash does not take them along.
    if (SceneMemory* scenes = areaManager_->setupData()->sceneMemory())
        connect(
            scenes, &SceneMemory::scenesStored, this, &MainWindow::slotScenesStored, Qt::QueuedConnection);
    restorePosition();
    setMouseTracking(true);
    setAcceptDrops(true);
    setMainWindow(this);
}

MainWindow::~MainWindow()
{
    MySettings settings;
    settings.setValue(QStringLiteral("x"), x());
    settings.setValue(QStringLiteral("y"), y());
    // A switcher thread waiting in a hand-over would otherwise wait for ever.
    if (switchHandler_)
        switchHandler_->setHandOverEvent();
    delete switcher_;
    switchHandler_ = nullptr;
    // The pages and masks live beside the area manager; its own tear-down removes what binds.
    delete areaManager_;
}

bool MainWindow::hasServer() const
{
    return areaManager_->setupData()->hasServer();
}

void MainWindow::restorePosition()
{
    MySettings settings;
    const int x = settings.value(QStringLiteral("x"), INT_MAX).toInt();
    const int y = settings.value(QStringLiteral("y"), 0).toInt();
    if (x == INT_MAX)
        return;
    // A position on a screen that is gone is not restored.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(QPoint(x, y))) {
            move(x, y);
            return;
        }
    }
}

bool MainWindow::initialize(const QString& path)
{
    scenePath_ = path;
    initialized_ = true;
    QCoreApplication::processEvents();
    loadSettingsFile();
    QCoreApplication::postEvent(this, new QEvent(eventType(kStartupDisableEvent)));
    switchHandler_ = new CMySwitchHandler(&MainWindow::onSwitcherNotify, this);
    if (!switcher_->start(switchHandler_))
        switchHandler_ = nullptr; // deleted by the switcher
    return true;
}

bool MainWindow::isBusy() const
{
    QMutexLocker lock(&deviceStateLock_);
    return busy_;
}

QMessageBox* MainWindow::cannotUseBox() const
{
    QMutexLocker lock(&deviceStateLock_);
    return cannotUseBox_;
}

void MainWindow::onSwitcherNotify(int code, QObject* receiver)
{
    if (!receiver)
        return;
    if (code == CMySwitchHandler::kCodeAcquired)
        QCoreApplication::postEvent(receiver, new QEvent(eventType(kDeviceAcquiredEvent)));
    else if (code == CMySwitchHandler::kCodeRequested)
        QCoreApplication::postEvent(receiver, new QEvent(eventType(kDeviceRequestedEvent)));
}

void MainWindow::customEvent(QEvent* event)
{
    const int type = event->type();
    if (type == kDeviceAcquiredEvent) {
        {
            QMutexLocker lock(&deviceStateLock_);
            busy_ = false;
            linkProblem_.clear();
            areaManager_->setupData()->setDeviceAway(false);
            delete cannotUseBox_;
        }
        areaManager_->connectDevice();
    } else if (type == kDeviceRequestedEvent || type == kStartupDisableEvent) {
        {
            QMutexLocker lock(&deviceStateLock_);
            busy_ = true;
            areaManager_->setupData()->setDeviceAway(true);
        }
        // The device closes before the dialogs close: they must not reach it any more. No
        // lock is held here, as closing may run a nested event loop.
        areaManager_->closeDevice();
        areaManager_->closeEffectWindows();
        areaManager_->closeSceneStoreDialog();
        areaManager_->closeImportSceneDialog();
        QTimer::singleShot(kCannotUseDelayMs, this, &MainWindow::showCannotUseMsg);
        // Another application has the device now: the scenes waiting are told so, as a scene
        // handed over from now on is.
        if (type == kDeviceRequestedEvent && !isStarting())
            refusePendingScenes(SceneVerdict::kNoDevice);
        if (type == kDeviceRequestedEvent && switchHandler_)
            switchHandler_->setHandOverEvent();
    }
}

void MainWindow::keepDeviceAway(const std::string& why)
{
    {
        QMutexLocker lock(&deviceStateLock_);
        busy_ = true;
        linkProblem_ = why;
        // Its arrival is not to be taken either: the link would fail the same way.
        areaManager_->setupData()->setDeviceAway(true);
    }
    // Dimmed, not "No device found.": a device may well be there.
    areaManager_->showMask(true, false);
    showCannotUseMsg();
}

void MainWindow::showCannotUseMsg()
{
    QMutexLocker lock(&deviceStateLock_);
    if (!busy_ || cannotUseBox_)
        return;
    // A hand-over object refused for its owner or mode, or one that could not be made, or no
    // thread for the hand-over, keeps the device away as surely as another application does,
    // and so does a device link that is not whole: the user is told which and why (stderr had
    // the hand-over's already).
    const std::string refusal = linkProblem_.empty() ? switcher_->problem() : linkProblem_;
    const QString text = refusal.empty()
        ? tr("Cannot use USB port; it is being used by another application.")
        : tr("Cannot use USB port: %1.").arg(QString::fromStdString(refusal));
    // On stderr too, for the log of who runs it.
    std::fprintf(stderr, "%s\n", qPrintable(text));
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("tarnQuil QB318"), text, QMessageBox::Ok,
        this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // A box the user closed is gone, so a later hand-over may show one again.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(true);
    cannotUseBox_ = box;
    box->show();
}

bool MainWindow::isStarting() const
{
    return !initialized_ || (isBusy() && !areaManager_->startSceneOpened());
}

SceneVerdict MainWindow::sceneVerdict() const
{
    if (!hasServer() || closing_ || stopping_ || closePending_)
        return SceneVerdict::kEnding;
    // Another application has the device: a scene opened now could not reach it, and one kept
    // for its return would replace the stored scenes whenever that came.
    if (isBusy() && !isStarting())
        return SceneVerdict::kNoDevice;
    return SceneVerdict::kOpens;
}

void MainWindow::slotSceneHandedOver(SceneHandOver* handOver)
{
    // Handed over while the application starts (a file opened from a file manager meanwhile),
    // before it owns the device: it opens once the device is first ready, in place of the
    // command line's.
    if (isStarting())
        scenePath_.clear();
    pendingScenes_ << handOver;
    openPendingScenes();
}

bool MainWindow::canOpenScenes() const
{
    // A box, dialog or menu, or any other loop run inside the application's own, has a caller
    // waiting for it that goes on with the scenes as they were (a save after its question, say).
    // A stop or close under way ends the application, and the scenes waiting are told so.
    return !isStarting() && !isBusy() && !closing_ && !stopping_ && !closePending_
        && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()
        && QThread::currentThread()->loopLevel() <= 1;
}

void MainWindow::openPendingScenes()
{
    if (openingScenes_)
        return;
    while (!pendingScenes_.isEmpty()) {
        // One whose second start has left or given up is gone.
        if (!pendingScenes_.front() || !pendingScenes_.front()->isWaiting()) {
            pendingScenes_.removeFirst();
            continue;
        }
        if (!canOpenScenes()) {
            pendingTimer_->start();
            return;
        }
        const QPointer<SceneHandOver> handOver = pendingScenes_.takeFirst();
        // A second start that gave up meanwhile: its file is not even read.
        if (!handOver->stillWaiting())
            continue;
        openingScenes_ = true;
        areaManager_->openHandedOverScene(*handOver);
        openingScenes_ = false;
    }
    pendingTimer_->stop();
}

void MainWindow::refusePendingScenes(SceneVerdict verdict)
{
    for (const QPointer<SceneHandOver>& handOver : std::exchange(pendingScenes_, {}))
        if (handOver)
            handOver->refuse(verdict);
    pendingTimer_->stop();
}

void MainWindow::activateFromSecondInstance()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // A box or dialog open over the window stays over it: the scene handed over waits for it.
    if (QWidget* box = QApplication::activeModalWidget(); box && box != this) {
        box->raise();
        box->activateWindow();
    }
}

void MainWindow::loadSettingsFile()
{
    const QString path = settingsFilePath();
    const SettingsFileLoad load = qb::app::loadSettingsFile(path,
        [this](QXmlStreamReader& reader, QString& why) { return areaManager_->readSettings(reader, &why); });
    settingsLoaded_ = true;
    const QString shown = QDir::toNativeSeparators(shownFileName(path));
    QString text;
    if (load.outcome == SettingsFileLoad::Outcome::kRead) {
        if (load.notice.isEmpty())
            return;
        if (!load.keptAs.isEmpty()) {
            text = load.notice + QLatin1Char('\n')
                + tr("The settings file as it was is kept as %1.")
                      .arg(QDir::toNativeSeparators(shownFileName(load.keptAs)));
        } else {
            // Nothing of it may go without a copy.
            settingsWritable_ = false;
            text = load.notice + QLatin1Char('\n')
                + tr("No copy of the settings file %1 could be kept, so the settings of this session will "
                     "not be saved.")
                      .arg(shown);
        }
    } else if (load.outcome == SettingsFileLoad::Outcome::kMissing) {
        return;
    } else if (!load.keptAs.isEmpty()) {
        text = tr(
            "The settings file %1 could not be read (%2).\nIt was kept as %3, and the application starts "
            "with its default settings.")
                   .arg(shown, load.reason, QDir::toNativeSeparators(shownFileName(load.keptAs)));
    } else {
        // Whatever is there stays: no save of this session may replace it.
        settingsWritable_ = false;
        text = tr(
            "The settings file %1 could not be read (%2).\nIt is left as it is, and the settings of this "
            "session will not be saved.")
                   .arg(shown, load.reason);
    }
    qWarning().noquote() << text;
    // Over the window, once it shows.
    QTimer::singleShot(0, this, [this, text] { MyMessageBox::warning(this, text); });
}

bool MainWindow::saveSettingsFile(QString* error, QString* note, QString* leftOver)
{
    const bool ok = qb::app::saveSettingsFile(
        settingsFilePath(), [this](QXmlStreamWriter& writer) { areaManager_->writeSettings(writer); }, error,
        note, leftOver);
    Q_EMIT settingsFileSaved(ok);
    return ok;
}

void MainWindow::keepSettingsForStop()
{
    if (!settingsLoaded_ || !settingsWritable_ || !saveOnClose_ || closing_) {
        StopWatch::keep({}, {});
        return;
    }
    StopWatch::keep(settingsFilePath(),
        settingsFileContents([this](QXmlStreamWriter& writer) { areaManager_->writeSettings(writer); }));
}

void MainWindow::slotScenesStored()
{
    // Not before the file was read: that would replace it with defaults.
    if (!settingsLoaded_ || !settingsWritable_)
        return;
    QString error;
    QString note;
    QString leftOver;
    if (saveSettingsFile(&error, &note, &leftOver))
        return;
    const QString text = settingsFailureText(error, note);
    qWarning().noquote() << text;
    // The close says so in any case; a new file left beside the settings file now is named now,
    // as each Store may leave one.
    if (!leftOver.isEmpty())
        MyMessageBox::warning(this, text);
}

QString MainWindow::settingsFailureText(const QString& error, const QString& note)
{
    const QString path = QDir::toNativeSeparators(shownFileName(settingsFilePath()));
    return tr("The settings could not be saved to %1 (%2).").arg(path, error) + QLatin1Char('\n') + note;
}

QString MainWindow::updateRunningText()
{
    return tr("An update is running and will finish on its own.\nClose the application once it has "
              "finished.");
}

void MainWindow::stopAfterUpdates()
{
    if (updater::RunningUpdaters::instance().count() == 0) {
        if (!stopping_) {
            stopping_ = true;
            stopWaits_ = 0;
            stopOnceNothingIsOpen();
        }
        return;
    }
    if (closePending_)
        return;
    closePending_ = true;
    connect(
        &updater::RunningUpdaters::instance(), &updater::RunningUpdaters::allFinished, this,
        [this] {
            closePending_ = false;
            stopAfterUpdates();
        },
        Qt::SingleShotConnection);
}

namespace {

// Answers the menu or box on top as Escape answers it: a menu closes, a message box answers with
// its No, Cancel or only button, a dialog is rejected. false when none is open.
bool dismissTopWindow()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    modal->close();
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
        dialog->reject();
    if (modal->isVisible())
        modal->hide();
    return true;
}

} // namespace

void MainWindow::stopOnceNothingIsOpen()
{
    // A menu or a box runs an event loop of its own, and whoever opened it goes on only once this
    // handler has returned (a close there would find the window closing already and save
    // nothing): each is answered, and the window closes on a later turn, from the application's
    // own loop.
    const bool dismissed = dismissTopWindow();
    if (dismissed || (QThread::currentThread()->loopLevel() > 1 && stopWaits_ < kStopWaits)) {
        // A loop that shows nothing (a drag, say) is given a while to end by itself.
        if (!dismissed)
            ++stopWaits_;
        QTimer::singleShot(dismissed ? 0 : kStopWaitMs, this, &MainWindow::stopOnceNothingIsOpen);
        return;
    }
    stopping_ = false;
    // An edit in place (a scene name being typed) is taken as the close button takes it: its
    // press takes the focus from the editor, which commits as it loses it.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // A box the close shows itself (a save that failed, its reason on stderr too) is answered as
    // well: no one may be there to read it.
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [] { dismissTopWindow(); });
    answerer.start(0);
    const bool closed = close();
    answerer.stop();
    if (closed)
        QApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing ends the application, which must not end a firmware write half-way.
    if (updater::RunningUpdaters::instance().count() > 0) {
        event->ignore();
        if (!closePending_)
            MyMessageBox::warning(this, updateRunningText());
        return;
    }
    // A second start meanwhile (while a box about the settings shows) is told so.
    closing_ = true;
    // The close writes them, or must not: the stop watch has none to write from now on.
    StopWatch::keep({}, {});
    if (saveOnClose_ && settingsWritable_) {
        QString error;
        QString note;
        if (!saveSettingsFile(&error, &note)) {
            const QString text = settingsFailureText(error, note);
            qWarning().noquote() << text;
            MyMessageBox::warning(this, text);
        }
    }
    if (isMinimized())
        showNormal();
    StopWatch::answering();
    const bool closed = areaManager_->close();
    StopWatch::answering();
    if (closed) {
        event->accept();
        refusePendingScenes(SceneVerdict::kEnding);
    } else {
        closing_ = false;
        event->ignore();
    }
}

bool MainWindow::closeWithoutSaving()
{
    saveOnClose_ = false;
    const bool closed = close();
    saveOnClose_ = true;
    return closed;
}

void MainWindow::growBy(const QSize& size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = this->width() + size.width();
    setMinimumWidth(screen && screen->availableGeometry().width() < width ? width : 0);
    setGeometry(QRect(geometry().topLeft(), geometry().size() + size));
    setMinimumWidth(this->width());
}

void MainWindow::moveBy(const QPoint& offset)
{
    move(pos() + offset);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    update();
}

} // namespace qb::app
