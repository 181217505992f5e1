/*
 * Shows the application version and up to three firmware versions on a page, and runs the update
 * check from its button. Shortly after construction the page sends a version request and starts a
 * timer. The answer reaches setFirmwareVersions, which stores the texts under a mutex and posts an
 * event; customEvent then fills the rows and enables the button. If the timer fires first, the
 * rows get a fallback text and the button stays disabled. A click blocks the page and hands the
 * stored texts to the check, whose finish signal unblocks it.
 */
#include "updater/AboutView.h"

#include "updater/ConfirmUpdate.h"
#include "updater/EasterEgg.h"

#include "app/console/QBUtilities.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/AppEvents.h"
#include "app/core/SetupData.h"
#include "app/mixer/IgnoreMouseWidget.h"
#include "version/Version.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace qb::updater {

namespace {

// Indexed by position in the versions array; the names serve both as prefixes of the stored texts
// and as row labels after a timeout.
const char* const kRowNames[3] = { "Boot", "Main", "Sub" };
const QRect kCreditsSpot(360, 334, 14, 16);
// Below the three rows: at the height the rows leave (154) the button would cover the third.
const QRect kButtonArea(18, 168, 144, 22);

} // namespace

QString AboutView::applicationVersionText()
{
    // The version the install records for the update check: one text for both.
    return QString::fromLatin1(qb::version::text());
}

QString AboutView::versionUnknownText()
{
    return tr("cannot get version.");
}

AboutView::AboutView(QWidget* parent, app::SetupData* setupData, AboutPageHost* host)
    : BaseArea(parent, setupData)
    , host_(host)
    , versionTimer_(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    QPalette background = palette();
    background.setBrush(
        QPalette::All, QPalette::Window, QBrush(QPixmap(QStringLiteral(":/images/qb_318_back_about.png"))));
    setPalette(background);
    setAutoFillBackground(true);
    setGeometry(0, 0, 481, 474);

    updateCheck_ = new ConfirmUpdate(this);
    connect(updateCheck_, &ConfirmUpdate::finish, this, &AboutView::slotProcessFinished);

    const QFont font = app::NS_QBUtilities::createFont(this, QStringLiteral("Orvane EBM8 Expanded"), 8);
    const auto label = [&](const QRect& geometry, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setGeometry(geometry);
        QPalette p = l->palette();
        p.setColor(QPalette::All, QPalette::WindowText, QColor(153, 153, 153));
        l->setPalette(p);
        l->setFont(font);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    title_ = label(QRect(20, 88, 170, 15),
        QStringLiteral("tarnQuil QB318") + QStringLiteral(" V") + applicationVersionText());
    // Rows start at y 109, 128 and 147, so the last one ends above the button area at 168.
    for (int row = 0; row < 3; ++row) {
        names_[row] = label(QRect(20, 109 + 19 * row, 36, 15), QString());
        values_[row] = label(QRect(60, 109 + 19 * row, 120, 15), QString());
    }

    updateButton_ = new app::ToggleButtonController(
        this, kButtonArea.topLeft(), QStringLiteral(":/images/qb_btn_check_update.png"), true);
    // Disabled until customEvent sees an answer, since the check compares against the installed
    // firmware versions.
    updateButton_->setEnabled(false);
    connect(updateButton_, &app::ToggleButtonController::toggled, this, &AboutView::slotUpdateButtonClicked);
    blocker_ = new app::IgnoreMouseWidget(this, kButtonArea, QColor());
    blocker_->hide();

    if (IQBMemAPI* api = setupData ? setupData->memApi() : nullptr) {
        if (api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model_)) == S_OK && model_) {
            observer_ = new app::FirmVersionObserver(this);
            model_->addStatusObserver(observer_);
        } else {
            // Null marks the service as unavailable; the request and the destructor both test it.
            model_ = nullptr;
        }
    }
    versionTimer_->setSingleShot(true);
    connect(versionTimer_, &QTimer::timeout, this, &AboutView::slotTimeOut);
    // Runs from the event loop, once the constructor has returned and the observer is registered.
    QTimer::singleShot(1, this, &AboutView::slotFirmwareVersionRequest);
}

AboutView::~AboutView()
{
    // Not under the page's lock: the server calls the observer with its own lock held and then
    // waits for the page's, so unregistering under the page's lock could deadlock. Once removal
    // returns, no call into the observer runs or comes.
    if (model_ && observer_)
        model_->removeStatusObserver(observer_);
    // Deleted by hand although it is a child of the page: QObject would delete it only after the
    // page's own members, the mutex among them, are gone.
    delete observer_;
    observer_ = nullptr;
    if (model_)
        model_->Release();
    model_ = nullptr;
}

QWidget* AboutView::mouseBlocker() const
{
    return blocker_;
}

QStringList AboutView::firmwareTexts() const
{
    const QMutexLocker locker(&mutex_);
    return firmware_;
}

// Stores each non-null version behind its row name: "V1.02" at index 1 becomes "Main,V1.02". Other
// status types and a null array leave the earlier texts untouched.
void AboutView::setFirmwareVersions(int type, const char16_t* const* versions, int value)
{
    Q_UNUSED(value);
    const QMutexLocker locker(&mutex_);
    if (type != kMemStatusVersions || !versions)
        return;
    firmware_.clear();
    for (int k = 0; k < 3; ++k)
        if (versions[k])
            firmware_ << QLatin1String(kRowNames[k]) + u',' + QString::fromUtf16(versions[k]);
    // The widgets are left to customEvent, because postEvent may be called from any thread and
    // delivers on the page's own.
    QCoreApplication::postEvent(this, new QEvent(app::eventType(app::kAboutVersionsEvent)));
}

void AboutView::customEvent(QEvent* event)
{
    if (event->type() != app::eventType(app::kAboutVersionsEvent))
        return;
    // An answer that comes after the timeout still counts: it replaces the fallback texts and
    // enables the button again.
    versionTimer_->stop();
    updateButton_->setEnabled(true);
    const QMutexLocker locker(&mutex_);
    for (qsizetype i = 0; i < firmware_.size() && i < 3; ++i) {
        const QStringList parts = firmware_[i].split(u',', Qt::SkipEmptyParts);
        // A text with an empty version splits into one part, and one with a further comma into
        // three; either way the row keeps what it showed.
        if (parts.size() == 2) {
            names_[i]->setText(parts[0]);
            values_[i]->setText(parts[1]);
        }
    }
}

void AboutView::slotFirmwareVersionRequest()
{
    // Without the service no timer starts either, so the rows stay blank rather than showing the
    // fallback text.
    if (!model_)
        return;
    versionTimer_->start(versionTimeoutMs_);
    model_->sendCommand(kCmdVersionRequest, nullptr, 0);
}

void AboutView::slotTimeOut()
{
    versionTimer_->stop();
    updateButton_->setEnabled(false);
    for (int row = 0; row < 3; ++row) {
        names_[row]->setText(QLatin1String(kRowNames[row]));
        values_[row]->setText(versionUnknownText());
    }
}

void AboutView::enterRunningState()
{
    if (setupData_) {
        setupData_->setBlindEnabled(true);
        setupData_->setBlindLock(true);
    }
    blocker_->show();
    blocker_->raise();
}

void AboutView::slotUpdateButtonClicked(bool toggle)
{
    Q_UNUSED(toggle);
    delete credits_.data();
    enterRunningState();
    updateCheck_->check(collectInstalledVersions(firmwareTexts()));
}

void AboutView::slotProcessStarted()
{
    enterRunningState();
}

void AboutView::slotProcessFinished()
{
    if (setupData_) {
        setupData_->setBlindLock(false);
        // The blind stays up while the device is away or the host shows its mask, as those need it
        // regardless of the update.
        if (!setupData_->isDeviceAway() && !(host_ && host_->isMaskShown()))
            setupData_->setBlindEnabled(false);
    }
    blocker_->hide();
    // A toggled signal from setChecked would reach slotUpdateButtonClicked, which ignores its
    // argument and would start another check.
    const QSignalBlocker quiet(updateButton_);
    updateButton_->setChecked(false);
}

void AboutView::mousePressEvent(QMouseEvent* event)
{
    // With the credits open, a press anywhere only closes them, so a press on the spot itself does
    // not reopen them at once.
    if (credits_) {
        delete credits_.data();
        BaseArea::mousePressEvent(event);
        return;
    }
    if (kCreditsSpot.contains(event->position().toPoint())) {
        credits_ = new EasterEgg(this, 200, 80);
        event->accept();
        return;
    }
    BaseArea::mousePressEvent(event);
}

void AboutView::dragEnterEvent(QDragEnterEvent* event)
{
    if (host_ && !host_->sceneFileFromDrop(event).isEmpty())
        event->acceptProposedAction();
}

void AboutView::dropEvent(QDropEvent* event)
{
    if (!event || !host_)
        return;
    host_->openSceneFile(host_->sceneFileFromDrop(event));
    event->acceptProposedAction();
}

} // namespace qb::updater
