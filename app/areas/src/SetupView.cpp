/*
 * Lays the setup page's controls over a background image and ties them to what they change. The
 * loopback switch and two of the four combo boxes are bound to device parameters when a memory API
 * exists; the two mouse modes go through the setup data instead. A choice in a box reaches its
 * slot as an index. The page also starts the USB driver's control panel from its registered folder
 * and hands dropped scene files to the opener.
 */
#include "app/areas/SetupView.h"

#include "app/areas/SceneFileOpener.h"
#include "app/console/ComboBoxController.h"
#include "app/console/PushButtonController.h"
#include "app/console/QBUtilities.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MyMessageBox.h"
#include "app/core/SetupData.h"
#include "memapi/model/ParamAddress.h"
#include "registry/Registry.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QPalette>
#include <QPixmap>
#include <QProcess>

#include <string>

namespace qb::app {

namespace {

namespace mem = qb::mem;

const char16_t kDriverKey[] = u"SOFTWARE\\Orvane\\Orvane Kolvarden USB Driver";

// One row of the combo box table. entries only refers to an array that lives as long as the table
// it was written in, so a ComboSpec must not be kept beyond that table.
struct ComboSpec {
    QPoint position;
    std::initializer_list<const char*> entries;
    void (SetupView::*slot)(int);
};

} // namespace

SetupView::SetupView(QWidget* parent, SetupData* setupData, SceneFileOpener* opener)
    : BaseArea(parent, setupData)
    , opener_(opener)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    QPalette palette = this->palette();
    palette.setBrush(
        QPalette::All, QPalette::Window, QBrush(QPixmap(QStringLiteral(":/images/qb_318_back_setting.png"))));
    setPalette(palette);
    setAutoFillBackground(true);
    setGeometry(0, 0, 481, 474);

    controlPanelButton_ = new PushButtonController(
        this, QPoint(28, 52), QStringLiteral(":/images/qb_btn_controlpanel.png"), true);
    connect(controlPanelButton_, qOverload<>(&PushButtonController::clicked), this,
        &SetupView::slotControlPanelButtonClicked);

    // setupData must not be null here, though BaseArea accepts null. A null api leaves the device
    // controls on the page but unbound.
    IQBMemAPI* api = setupData_->memApi();
    loopbackSwitch_ = new ToggleButtonController(
        this, QPoint(152, 214), QStringLiteral(":/images/qb_btn_square.png"), true);
    if (api)
        loopbackSwitch_->bindParameter(mem::PatchLoopbackMode, 0, api);

    // The order is fixed by the indexes 0 to 3 used below, not by the place on the page: the
    // fourth row is the topmost box, at y 112. Entry order matters as well, since choosing "80Hz"
    // calls setHpfAll(2).
    const ComboSpec specs[] = {
        { QPoint(28, 163), { "40Hz", "60Hz", "80Hz", "100Hz", "120Hz" }, &SetupView::slotSelectedHpf },
        { QPoint(28, 362), { "Circular", "Linear" }, &SetupView::slotSelectedKnobMouseControl },
        { QPoint(28, 413), { "Touch", "Jump" }, &SetupView::slotSelectedSliderMouseControl },
        { QPoint(28, 112), { "+4dBu", "-10dBV" }, &SetupView::slotSelectedInput34Level },
    };
    const QFont font = NS_QBUtilities::createFont(this, QStringLiteral("Orvane EBM10 Bold"), 10);
    for (const ComboSpec& spec : specs) {
        auto* box = new ComboBoxController(this, QRect(spec.position, QSize(143, 20)), QPoint(124, 0),
            QStringLiteral(":/images/qb_btn_pulldown.png"), 15, 1, true);
        box->textColour = Qt::white;
        box->disabledTextColour = Qt::white;
        box->listItemBackground = Qt::black;
        box->listHighlightBackground = QColor(16, 155, 190);
        box->listTextColour = QColor(153, 153, 153);
        box->listHighlightTextColour = Qt::white;
        box->listBackground = Qt::white;
        box->alignment = Qt::AlignLeft | Qt::AlignVCenter;
        box->popupOffset = QPoint(0, 1);
        box->editable = false;
        box->setFont(font);
        for (const char* entry : spec.entries)
            box->addItem(QString::fromLatin1(entry));
        connect(box, &ComboBoxBase::selected, this, spec.slot);
        comboBoxes_.append(box);
    }
    if (api) {
        comboBoxes_[0]->bindParameter(mem::ChHpfFreq, 0, api);
        comboBoxes_[3]->bindParameter(mem::HaInputGain, 1, api);
    }
    // Read once while the page is built; these two boxes have no binding that would bring later
    // changes.
    comboBoxes_[1]->setCurrentIndex(setupData_->knobMouseControl(), false);
    comboBoxes_[2]->setCurrentIndex(setupData_->sliderMouseControl(), false);
}

SetupView::~SetupView() = default;

QString SetupView::controlPanelProgram()
{
    std::u16string folder;
    // A failed read and an empty value give the same empty result, which the caller reports as not
    // registered. Otherwise the two parts are simply joined: "C:\Panel\" becomes
    // "C:\Panel\kvusb_cp.exe".
    if (RegGetString(HKEY_LOCAL_MACHINE, kDriverKey, u"Path", folder) != ERROR_SUCCESS || folder.empty())
        return {};
    // The installer stores the folder with its trailing separator.
    return QString::fromUtf16(folder.data(), qsizetype(folder.size())) + QStringLiteral("kvusb_cp.exe");
}

void SetupView::slotControlPanelButtonClicked()
{
    const QString program = controlPanelProgram();
    // A bare name would be looked up on the search path: only the configured file itself runs.
    const QFileInfo file(program);
    // The first test that fails names the reason. The last branch starts the program itself, so an
    // empty reason means it was started; a further test belongs before that branch.
    QString why;
    if (program.isEmpty())
        why = tr("No control panel of the USB driver is registered on this computer.");
    else if (!QDir::isAbsolutePath(program))
        why = tr("The control panel's folder is not a full path: %1").arg(program);
    else if (!file.isFile())
        why = tr("%1 does not exist.").arg(QDir::toNativeSeparators(program));
    else if (!file.isExecutable())
        why = tr("%1 is not a program.").arg(QDir::toNativeSeparators(program));
    else if (!QProcess::startDetached(program, {}))
        why = tr("%1 did not start.").arg(QDir::toNativeSeparators(program));
    if (why.isEmpty())
        return;
    MyMessageBox::show(QMessageBox::Critical, this, tr("Could not start Control Panel.") + u'\n' + why,
        QMessageBox::Ok, QMessageBox::NoButton);
}

void SetupView::slotSelectedHpf(int index)
{
    setupData_->setHpfAll(index);
}

void SetupView::slotSelectedKnobMouseControl(int index)
{
    setupData_->setKnobMouseControl(index);
}

void SetupView::slotSelectedSliderMouseControl(int index)
{
    setupData_->setSliderMouseControl(index);
}

// Does nothing with the choice, but the table needs a slot for this box too, because one connect
// in the loop serves each row.
void SetupView::slotSelectedInput34Level(int) { }

void SetupView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag enter event is a QDropEvent too, so the same file test serves both handlers. Unless
    // the event is accepted here, Qt sends the page no drop.
    if (opener_ && !opener_->sceneFileFromDrop(event).isEmpty())
        event->acceptProposedAction();
}

void SetupView::dropEvent(QDropEvent* event)
{
    if (!opener_)
        return;
    opener_->openSceneFile(opener_->sceneFileFromDrop(event));
    event->acceptProposedAction();
}

} // namespace qb::app
