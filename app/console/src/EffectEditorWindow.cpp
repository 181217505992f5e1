/*
 * Runs the frameless window that hosts a plug-in's editor for a channel effect or for the reverb,
 * under a toolbar for channel, presets and closing. Plug-ins from the fx folder are checked,
 * loaded and kept as records, and current_ points at the one in use. FxEvents bring parameter
 * changes in and lead to setChannel or setReverbType, which bring the editor up to date. A scanner
 * fills the preset list and presetIndex_, and presets are loaded and saved through the plug-in's
 * component. A close asked for while a file dialog is open waits until the dialog has returned.
 */
#include "app/console/EffectEditorWindow.h"

#include "app/console/CMenuStyle.h"
#include "app/console/CustomComboBoxController.h"
#include "app/console/PresetScanner.h"
#include "app/console/PushButtonController.h"
#include "app/core/FileDialogs.h"
#include "app/core/FxEvent.h"
#include "app/core/FxMemObserver.h"
#include "app/core/MyMessageBox.h"
#include "app/core/MySettings.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "device/DeviceConstants.h"
#include "memapi/model/ParamAddress.h"
#include "osal/ObjectFolder.h"
#include "osal/TrustedPath.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/PresetLoader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPluginLoader>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::app {

namespace {

// Default for an x that was not stored, so that a stored 0, or a negative x on a screen to the
// left, is told apart from no position at all.
constexpr int kNoPosition = INT_MAX;
// Channel windows observe strips 0 to 3, and rebuildChannelList goes through at most as many
// layout positions.
constexpr int kStripCount = 4;
// Indexed by reverb type, 0 to 2. An entry serves both as the name effectName gives and as the
// preset sub-folder listPresetFolder reads, so a change here moves the folder too.
const char* const kReverbFolders[] = { "LUM-Q Hall", "LUM-Q Room", "LUM-Q Plate" };
const QString kPresetFilter = QStringLiteral("Preset File (*.vstpreset)");
const QString kPresetSuffix = QStringLiteral(".vstpreset");
// The name of the objects by which the windows' records mark a plug-in's root as in use.
const QString kRecordMarker = QStringLiteral("qb318-effect-window-record");

// The parameters a channel window follows: pairing, and the insert slots of its effect kind.
std::vector<int> channelAddresses(int kind)
{
    // Constructor and destructor both take the addresses from here, so what was registered is what
    // is removed. An address added here also needs its case in customEvent, or its events are
    // dropped.
    return kind == 0 ? std::vector<int> { 0, 5, 6 } : std::vector<int> { 0, 161, 162 };
}

Kolvarden::FUID toFuid(const QBClassId& id)
{
    return Kolvarden::FUID(reinterpret_cast<const Kolvarden::int8*>(id.bytes));
}

// What names one file under any of its paths: its canonical path, the absolute one for a file
// that is not there. Compared case-sensitively: on this system two presets may differ only by
// case. Resolved from the name's own bytes, as the preset list holds them.
QString fileIdentity(const QString& path)
{
    // With a folder /a/link that leads to /b, the path /a/link/x.vstpreset resolves to
    // /b/x.vstpreset, the same key as the direct path, so both find one entry in presetIndex_.
    char resolved[PATH_MAX];
    if (::realpath(encodeFileName(path).constData(), resolved))
        return decodeFileName(QByteArray(resolved));
    return QFileInfo(path).absoluteFilePath();
}

// The machine-wide application-data folder; the home folder when none is known.
QString commonDataFolder()
{
    // A value set in the environment wins over the fixed folder and is taken as it stands, without
    // a test that it exists.
    QString configured = qEnvironmentVariable("QB318_COMMON_DATA");
    if (!configured.isEmpty())
        return configured;
    return QDir(QStringLiteral("/usr/share")).exists() ? QStringLiteral("/usr/share") : QDir::homePath();
}

// An error of 0 means the system gave no reason, and only then is the fallback shown. The text of
// strerror is in the local encoding, hence fromLocal8Bit.
QString cLibraryText(int error, const char* fallback)
{
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString::fromLatin1(fallback);
}

// The effect's controller, which the plug-in's component answers: its part of a preset is
// saved and loaded with the component's, as the effect's own presets hold it.
Kolvarden::IPtr<Kolvarden::Vst::IEditController> controllerOf(Kolvarden::Vst::IComponent* component)
{
    // A null component, a failed query and a success with a null pointer all end in an empty
    // pointer, so callers have one case to test. A successful query hands out a counted reference,
    // which adopt takes over without adding another.
    void* obj = nullptr;
    if (!component
        || component->queryInterface(Kolvarden::Vst::IEditController::iid, &obj) != Kolvarden::kResultOk
        || !obj)
        return {};
    return Kolvarden::IPtr<Kolvarden::Vst::IEditController>::adopt(
        static_cast<Kolvarden::Vst::IEditController*>(obj));
}

// Component chunks beyond this are none of the effects' (the strip's has 812 bytes, the
// earlier editors' at most 92).
constexpr Kolvarden::int64 kMaxComponentChunk = 1 << 16;

} // namespace

// Opens the folder first and checks the open descriptor, then looks at each entry by name relative
// to it. What fails a check is reported, and described for the user when refusals is given. An
// empty result may mean an empty folder or a refused one; only refusals tells the two apart.
QStringList EffectEditorWindow::pluginFiles(const QString& folder, QStringList* refusals)
{
    auto refuse = [&](const QString& text) {
        if (refusals)
            refusals->append(text);
    };
    const QByteArray native = QFile::encodeName(folder);
    // O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor
    // from programs this process may start.
    const int dir = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        refuse(tr("The folder %1 cannot be opened: %2.").arg(folder, cLibraryText(errno, "")));
        return {};
    }
    const std::string where = "the effect-editor folder " + folder.toStdString();
    struct stat st { };
    QStringList files;
    if (::fstat(dir, &st) != 0) {
        // Copied at once, since the report may change errno before the user's text is made from
        // it.
        const int error = errno;
        qb::osal::reportRefusal(where + " cannot be inspected: " + std::strerror(error));
        refuse(tr("The folder %1 is not used: %2.").arg(folder, cLibraryText(error, "")));
    } else if (const char* why = qb::osal::untrustedBecause(st)) {
        qb::osal::reportRefusal(where + " is not used: " + why);
        refuse(tr("The folder %1 is not used: %2.").arg(folder, untrustedText(why)));
    } else {
        // Only shared libraries, each a regular file of a trusted owner (no link).
        const QStringList names
            = QDir(folder).entryList({ QStringLiteral("*.so") }, QDir::Files | QDir::System, QDir::Unsorted);
        // The listing includes QDir::System entries, so a FIFO or a socket named like a library
        // reaches the tests below and is named as refused instead of being passed over in silence.
        for (const QString& name : names) {
            const QByteArray entry = QFile::encodeName(name);
            // Reason and verdict in one: null after the tests means the file is accepted. The
            // variable said carries the same reason in the user's words.
            const char* bad = nullptr;
            QString said;
            // AT_SYMLINK_NOFOLLOW describes the link itself; without it the S_ISLNK test could not
            // see one. That test comes before S_ISREG, so a link is called a link and not just
            // something that is no plain file.
            if (::fstatat(dir, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                said = cLibraryText(errno, "");
                bad = "cannot be inspected";
            } else if (S_ISLNK(st.st_mode)) {
                said = tr("it is a link to another file");
                bad = "is a link";
            } else if (!S_ISREG(st.st_mode)) {
                said = tr("it is not a plain file");
                bad = "is not a regular file";
            } else if ((bad = qb::osal::untrustedBecause(st))) {
                said = untrustedText(bad);
            }
            if (bad) {
                qb::osal::reportRefusal(where + ": " + name.toStdString() + " is not loaded: " + bad);
                refuse(tr("%1 is not used: %2.").arg(name, said));
            } else {
                files.append(QDir(folder).absoluteFilePath(name));
            }
        }
    }
    ::close(dir);
    return files;
}

QString EffectEditorWindow::untrustedText(const char* why)
{
    // The owner check's reasons, as a user reads them.
    static const struct {
        const char* why;
        const char* text;
    } kTexts[] = {
        { "owned by another user", QT_TR_NOOP("another user owns it") },
        { "writable by every user", QT_TR_NOOP("every user may change it") },
        { "writable by another group", QT_TR_NOOP("another group may change it") },
    };
    // The reason is matched by its exact English text. One that is not in the table is shown as it
    // came, so a reworded reason loses its translation but is still told.
    for (const auto& entry : kTexts)
        if (std::strcmp(why, entry.why) == 0)
            return tr(entry.text);
    return QString::fromUtf8(why);
}

// Notes which interfaces the plug-in's root answers: qt_metacast gives null for one it does not
// have, so chFx, lumQ and earlier may each be null. The marker becomes a child of the root and
// counts this record among others on the same root.
EffectPluginRecord::EffectPluginRecord(QObject* root, QWidget* editor, IQBEffect* effect)
    : editor(editor)
    , marker(new QObject(root))
    , effect(effect)
    , chFx(static_cast<IQBEffectChFx*>(root->qt_metacast(IQBEffectChFx_iid)))
    , lumQ(static_cast<IQBEffectLumQ*>(root->qt_metacast(IQBEffectLumQ_iid)))
    , earlier(static_cast<IQBEffectEarlierPresets*>(root->qt_metacast(IQBEffectEarlierPresets_iid)))
{
    marker->setObjectName(kRecordMarker);
}

EffectPluginRecord::~EffectPluginRecord()
{
    // The root is read before its marker is deleted, and the marker goes before the search so that
    // this record does not count itself. With two records on one root, the first to go finds one
    // marker left and leaves the server alone; the second finds none and clears it.
    QObject* root = marker->parent();
    delete marker;
    // The root outlives every window (the library stays loaded) and keeps the server it was
    // given for its next editor: the last record on it takes the server back, or the server
    // would live on until the process unloads its plug-ins, after the server's own module.
    if (effect && root->findChildren<QObject*>(kRecordMarker, Qt::FindDirectChildrenOnly).isEmpty())
        effect->setMemoryApi(nullptr);
}

// The order of the steps matters. The toolbar's lists exist before an editor is loaded, because
// setChannel and addPresets fill them, and the editor is loaded before the window is placed,
// because its size decides which places fit.
EffectEditorWindow::EffectEditorWindow(SetupData* setup, IQBMemAPI* api, bool reverb, int kind,
    int reverbType, int ch, int, int, const QRect& mainRect, IEffectChannels* channels)
    : EffectWindow(nullptr)
    , setup_(setup)
    , api_(api)
    , channels_(channels)
    , reverb_(reverb)
    , kind_(kind)
    , reverbType_(reverbType)
    , channel_(ch)
    , observer_(std::make_unique<FxMemObserver>(this))
    , settings_(std::make_unique<MySettings>())
    , presetScanner_(std::make_unique<PresetScanner>())
{
    // Held for the window's whole life: the Release that balances this is the last step of the
    // destructor.
    if (api_)
        api_->AddRef();
    setWindowFlags(
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
    // A close that is accepted deletes the window through deleteLater, so fileSave and fileOpen
    // may still return after calling close(), but nobody may keep a plain pointer to the window
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::ClickFocus);
    // The groups nest: a channel window of kind 0 keeps its position and working folders under
    // FX/FX0, the reverb window under FX/LUMQ, so they do not overwrite each other's.
    settings_->beginGroup(QStringLiteral("FX"));
    settings_->beginGroup(reverb_ ? QStringLiteral("LUMQ") : QStringLiteral("FX%1").arg(kind_));

    setWindowIcon(QIcon(reverb_ ? QStringLiteral(":/images/lum_q_icon.png")
                                : QStringLiteral(":/images/ch_fx_icon%1.png").arg(kind_)));
    setWindowTitle(reverb_ ? QStringLiteral("LUM-Q")
            : kind_ == 1   ? QStringLiteral("TK Heritage")
                           : QStringLiteral("Prime Zone Blending Ch.Strip"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    toolbarLeft_ = QPixmap(QStringLiteral(":/images/fx_toolbar_l.png"));
    toolbarRight_ = QPixmap(QStringLiteral(":/images/fx_toolbar_r.png"));
    toolbarCentre_ = QPixmap(QStringLiteral(":/images/fx_toolbar_c.png"));
    // Stands only until fitEditor sizes the window for an editor or a notice.
    resize(421, 30);

    closeButton_
        = new PushButtonController(this, QPoint(8, 5), QStringLiteral(":/images/qb_btn_close.png"), true);
    connect(closeButton_, qOverload<>(&PushButtonController::clicked), this,
        &EffectEditorWindow::clicked_closeButton);
    auto* minimise
        = new PushButtonController(this, QPoint(28, 5), QStringLiteral(":/images/qb_btn_minimum.png"), true);
    connect(minimise, qOverload<>(&PushButtonController::clicked), this,
        &EffectEditorWindow::clicked_minimizeButton);
    auto* file
        = new PushButtonController(this, QPoint(67, 5), QStringLiteral(":/images/qb_btn_file.png"), true);
    connect(file, qOverload<>(&PushButtonController::clicked), this, &EffectEditorWindow::clicked_menuButton);
    const QString pulldown = QStringLiteral(":/images/qb_btn_pulldown.png");
    chCombo_ = new ComboBoxController(
        this, QRect(QPoint(87, 5), QPoint(211, 24)), QPoint(105, 0), pulldown, 15, 1, true);
    styleList(chCombo_);
    chCombo_->alignment = Qt::Alignment(0x81);
    chCombo_->popupOffset = QPoint(0, 1);
    chCombo_->background = Qt::black;
    chCombo_->disabledTextColour = QColor(122, 122, 122);
    connect(chCombo_, &ComboBoxController::selected, this, &EffectEditorWindow::selected_chCombo);
    presetCombo_ = new CustomComboBoxController(
        this, QRect(QPoint(228, 5), QPoint(412, 24)), QPoint(165, 0), pulldown, 15, 1, true);
    styleList(presetCombo_);
    presetCombo_->setPopupStyle(QSize(185, 326), QRect(QPoint(5, 2), QPoint(160, 320)),
        QRect(QPoint(167, 3), QPoint(179, 319)), QStringLiteral(":/images/iom_nsw_scr_up_1.png"),
        QStringLiteral(":/images/iom_nsw_scr_dow_1.png"), QStringLiteral(":/images/iom_skb_up.png"),
        QStringLiteral(":/images/iom_skb_dow.png"), QStringLiteral(":/images/iom_skb_mid.png"),
        QStringLiteral(":/images/iom_skb_gap.png"), true);
    connect(
        presetCombo_, &CustomComboBoxController::selected, this, &EffectEditorWindow::selected_presetCombo);

    if (reverb_) {
        chCombo_->setEnabled(false);
        // The reverb's own channel is 0. The number handed in is kept as the data of the list's
        // single, nameless item, where clicked_closeButton reads it back as the channel to report
        // closed.
        int passed = ch;
        channel_ = 0;
        if (api_) {
            // Registered before the value is read, so a change between the two steps is not lost;
            // at worst setReverbType runs twice for one type. If the read fails, no editor is
            // loaded until an event brings a type.
            api_->addObserver(mem::FxRevType, 0, observer_.get());
            int32_t value = 0;
            if (SUCCEEDED(api_->getValue(mem::FxRevType, 0, &value, 0)))
                setReverbType(value);
            QSignalBlocker block(chCombo_);
            chCombo_->addItem(QString(), false, passed);
            chCombo_->setCurrentIndex(0, false);
        }
    } else {
        loadEditorPlugin(false);
        if (api_)
            for (int s = 0; s < kStripCount; ++s)
                for (int address : channelAddresses(kind_))
                    api_->addObserver(uint16_t(address), uint16_t(s), observer_.get());
    }
    // For a channel window this is the first listing. For the reverb it starts again, from a
    // cleared list, what setReverbType has already begun.
    if (current_ && current_->effect) {
        listPresetFolder();
        addPresets(workingFolder(), false);
    }

    // Qt::WindowShortcut lets the keys work wherever the focus lies within this window, also in
    // the hosted editor.
    auto shortcut = [this](const char* keys, void (EffectEditorWindow::*slot)()) {
        auto* s = new QShortcut(QKeySequence(QLatin1String(keys)), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut("Alt+F", &EffectEditorWindow::clicked_menuButton);
    shortcut("Ctrl+O", &EffectEditorWindow::fileOpen);
    shortcut("Ctrl+S", &EffectEditorWindow::fileSave);

    placeWindow(mainRect);
    show();
    setAcceptDrops(true);
    if (!reverb_ && current_ && current_->effect)
        samplingFrequencyChanged();
    if (setup_) {
        connect(
            setup_, &SetupData::digitalLayoutChanged, this, &EffectEditorWindow::slotDigitalLayoutChanged);
        connect(setup_, &SetupData::samplingFrequencyChanged, this,
            qOverload<int>(&EffectEditorWindow::samplingFrequencyChanged));
    }
}

// The scanner goes first, as its callback fills the preset list. Then the observer is taken off
// every address it was registered for before it is destroyed, and editors, records and api_ follow
// in that order.
EffectEditorWindow::~EffectEditorWindow()
{
    presetScanner_.reset();
    if (api_) {
        if (reverb_) {
            api_->removeObserver(mem::FxRevType, 0, observer_.get());
        } else {
            for (int s = 0; s < kStripCount; ++s)
                for (int address : channelAddresses(kind_))
                    api_->removeObserver(uint16_t(address), uint16_t(s), observer_.get());
        }
    }
    observer_.reset();
    // The editors go first, while the plug-ins' roots still know them.
    for (auto& record : records_)
        delete record->editor.data();
    // A record's destructor may still call its plug-in to take the server back, so the records
    // have to go before api_ is released.
    records_.clear();
    if (api_)
        api_->Release();
}

void EffectEditorWindow::styleList(ComboBoxBase* list)
{
    QFont font(QStringLiteral("Orvane EBM7 Bold"));
    font.setPointSize(7);
    resources::styleFont(font);
    list->setFont(font);
    list->setItemMargins(5, 5);
    list->textColour = QColor(204, 204, 204);
    list->listItemBackground = QColor(92, 92, 92);
    list->listHighlightBackground = QColor(16, 155, 190);
    list->listTextColour = QColor(153, 153, 153);
    list->listHighlightTextColour = Qt::white;
    list->listBackground = QColor(0, 0, 0, 127);
}

QWidget* EffectEditorWindow::currentEditor() const
{
    return current_ ? current_->editor.data() : nullptr;
}

// Tries the files in turn until one has the wanted kind and opens an editor. Files of another kind
// or model are passed over without a word; those that do not load, are no effect or open no editor
// are gathered and named in the notice. The folder is listed unsorted, so between two that match
// the order is not fixed.
bool EffectEditorWindow::loadEditorPlugin(bool reverb)
{
    // Only the plug-in folder, and only what no other user can have changed.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/fx");
    QStringList problems;
    const QStringList files = pluginFiles(folder, &problems);
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        // The loader may go at the end of each round: its destructor does not unload the library,
        // so the root stays valid. Another loader for the same file, in another window, gets the
        // same root, which is why records count their markers on it.
        QPluginLoader loader(file);
        QObject* root = loader.instance();
        if (!root) {
            problems.append(tr("%1 cannot be loaded: %2").arg(name, loadFailure(file, loader)));
            continue;
        }
        auto* effect = static_cast<IQBEffect*>(root->qt_metacast(IQBEffect_iid));
        if (!effect) {
            problems.append(tr("%1 is not an effect editor.").arg(name));
            continue;
        }
        auto* chFx = static_cast<IQBEffectChFx*>(root->qt_metacast(IQBEffectChFx_iid));
        auto* lumQ = static_cast<IQBEffectLumQ*>(root->qt_metacast(IQBEffectLumQ_iid));
        if (!reverb) {
            if (!chFx || chFx->effectType() != kind_)
                continue;
            // Only plug-ins with this interface are told apart by model. The model also numbers
            // the working folder, so model 2 keeps its folder as WorkingFolder2. Without setup_
            // the model counts as 0.
            if (auto* amp = static_cast<IQBEffectChGtrFx*>(root->qt_metacast(IQBEffectChGtrFx_iid))) {
                int model = setup_ ? setup_->chFxTypeIndex(channel_) : 0;
                if (amp->effectType() != model)
                    continue;
                folderIndex_ = model;
            }
        } else if (!lumQ || lumQ->effectType() != reverbType_) {
            continue;
        }
        // The editor becomes a child of this window. A null answer gets one more try before the
        // file counts as failed.
        QWidget* editor = effect->createEditor(this, device::kUsbProductId);
        if (!editor)
            editor = effect->createEditor(this, device::kUsbProductId);
        if (!editor) {
            // Memory for the editor's bitmaps, say, that could not be had is said as the system
            // says it, as for a file that could not be loaded.
            auto* failure
                = static_cast<IQBEffectEditorFailure*>(root->qt_metacast(IQBEffectEditorFailure_iid));
            const int error = failure ? failure->editorFailure() : 0;
            problems.append(error != 0
                    ? tr("%1 did not open its editor: %2.").arg(name, cLibraryText(error, ""))
                    : tr("%1 did not open its editor.").arg(name));
            continue;
        }
        showNotice({});
        sizeToEditor(effect, editor);
        // The editor may change its size later (a zoom, another build of its effect).
        editor->installEventFilter(this);
        effect->setMemoryApi(api_);
        records_.push_back(std::make_unique<EffectPluginRecord>(root, editor, effect));
        // Has to be set before setChannel, which sends the link state and the unit to current_ and
        // would otherwise leave the new editor without them.
        current_ = records_.back().get();
        setChannel(channel_);
        editor->show();
        return true;
    }
    QStringList lines { tr("No editor for %1 can be shown.").arg(effectName()) };
    // Left out only when no file passed the checks and the reasons are known; the lines that
    // follow then say it all.
    if (!files.isEmpty() || problems.isEmpty())
        lines.append(tr("None of the files in %1 is a usable editor for this effect.").arg(folder));
    for (const QString& problem : problems)
        lines.append(QStringLiteral("- ") + problem);
    showNotice(lines);
    return false;
}

QString EffectEditorWindow::loadFailure(const QString& file, const QPluginLoader& loader)
{
    // Qt reads a plug-in's description through a map of the whole file, and calls a file it
    // cannot map no plug-in; the system's reason is the true one.
    QFile plugin(file);
    // Maps the file again only to learn whether that fails. If it does, the reason is QFile's;
    // otherwise, and for a file that is empty or cannot be opened, it is the loader's own text.
    if (plugin.open(QIODevice::ReadOnly) && plugin.size() > 0) {
        uchar* map = plugin.map(0, plugin.size());
        if (!map)
            return plugin.errorString();
        plugin.unmap(map);
    }
    return loader.errorString();
}

QString EffectEditorWindow::effectName() const
{
    static const char* const kModels[] = { "Clean", "Crunch", "Lead", "Drive" };
    if (reverb_)
        return QLatin1String(kReverbFolders[std::clamp(reverbType_, 0, 2)]);
    if (kind_ != 1)
        return windowTitle();
    // A model index of 2 adds "Lead" to the title. An index outside 0 to 3 takes the nearest name
    // instead of reading past the table, and without setup_ the first name is used.
    return windowTitle() + QLatin1Char(' ')
        + QLatin1String(kModels[std::clamp(setup_ ? setup_->chFxTypeIndex(channel_) : 0, 0, 3)]);
}

void EffectEditorWindow::showNotice(const QStringList& lines)
{
    // An empty list means that an editor is shown again. The label is then only hidden and kept
    // for the next notice.
    if (lines.isEmpty()) {
        if (notice_)
            notice_->hide();
        return;
    }
    if (!notice_) {
        notice_ = new QLabel(this);
        notice_->setObjectName(QStringLiteral("notice"));
        notice_->setWordWrap(true);
        notice_->setTextFormat(Qt::PlainText);
        notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        notice_->setContentsMargins(8, 6, 8, 8);
        QPalette pal = notice_->palette();
        pal.setColor(QPalette::WindowText, QColor(204, 204, 204));
        notice_->setPalette(pal);
    }
    const QString text = lines.join(QLatin1Char('\n'));
    // Said where a box's text is said too: the window may be where nobody looks.
    std::fprintf(stderr, "%s\n", qPrintable(text));
    notice_->setText(text);
    // As wide as its longest line allows on a screen, wrapped beyond that.
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, notice_->fontMetrics().horizontalAdvance(line));
    // The 16 is the label's left and right margin of 8 each, with 2 pixels to spare. A longest
    // line of 300 pixels asks for 318, which is then held between the two limits; the height
    // follows from the text as wrapped at that width.
    const int width = std::clamp(widest + 16 + 2, kMinEditorWidth, kMaxNoticeWidth);
    notice_->resize(width, notice_->heightForWidth(width));
    fitEditor(notice_->size(), notice_);
    notice_->show();
}

void EffectEditorWindow::sizeToEditor(IQBEffect* effect, QWidget* editor)
{
    fitEditor(effect ? effect->editorSize() : QSize(0, 0), editor);
}

// Sets the area for the editor, at least the minimum size, and the window around it. An editor 600
// wide, where that is above the minimum, gets a window of 604 and stands at x 302 - 300 = 2, below
// the toolbar. A narrower one is centred, because the move uses the wanted width and not the
// enlarged one.
void EffectEditorWindow::fitEditor(const QSize& wanted, QWidget* editor)
{
    editorSize_
        = QSize(std::max(wanted.width(), kMinEditorWidth), std::max(wanted.height(), kMinEditorHeight));
    resize(editorSize_.width() + 4, editorSize_.height() + 36);
    if (editor)
        editor->move(width() / 2 - wanted.width() / 2, 32);
}

bool EffectEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the current editor counts: a resize of one hidden in another record must leave the
    // window alone. fitEditor moves the editor but does not resize it, so this does not set itself
    // off again.
    if (event->type() == QEvent::Resize && watched == currentEditor()) {
        fitEditor(currentEditor()->size(), currentEditor());
        update();
    }
    return EffectWindow::eventFilter(watched, event);
}

// Makes ch the window's channel: selects the preset last used on it, sends link state and unit to
// the editor and rebuilds the channel list. It is also run for the same channel again, when its
// pairing or its effect may have changed.
void EffectEditorWindow::setChannel(int ch)
{
    if (presetCombo_) {
        // Keeps the selection from reaching selected_presetCombo, which would load the file and so
        // change the channel's values. A preset that is not in the list gives index -1, which
        // selects nothing.
        QSignalBlocker block(presetCombo_);
        presetCombo_->setCurrentIndex(-1, false);
        auto it = presetOfChannel_.find(ch);
        if (it != presetOfChannel_.end())
            presetCombo_->setCurrentIndex(presetIndexOf(*it), false);
    }
    channel_ = ch;
    if (current_ && current_->effect) {
        // The reverb gets the channel itself as its unit; a channel effect gets the type of effect
        // now on its strip.
        if (reverb_) {
            if (current_->lumQ)
                current_->effect->setUnit(ch);
        } else {
            bool paired = setup_ && setup_->isPaired(ch);
            current_->effect->setLinked(paired);
            // Of a pair the even channel leads: with 2 and 3 paired, ch 3 gives strip 2. A channel
            // that is not paired keeps its own number.
            int strip = paired ? (ch & ~1) : ch;
            current_->effect->setUnit(channels_ ? channels_->currentEffectType(strip) : 0);
        }
    }
    rebuildChannelList();
}

// Lists the channels that have this window's kind of effect switched on, a pair as one entry under
// its even channel. When the window's own channel is no longer among them, the channel selected
// before is reported closed.
void EffectEditorWindow::rebuildChannelList()
{
    if (reverb_ || !chCombo_ || !api_ || !setup_)
        return;
    int index = chCombo_->currentIndex();
    // Read before clear(), which loses the selection. It is -1 when nothing was selected, as on
    // the first call, and then nothing is reported closed.
    int prev = index >= 0 ? chCombo_->itemData(index).toInt() : -1;
    QSignalBlocker block(chCombo_);
    chCombo_->clear();
    bool found = false;
    for (int j = 0; j < kStripCount; ++j) {
        int s = SetupData::layoutChannel(j);
        // A negative channel ends the layout's list, so fewer than four may be looked at.
        if (s < 0)
            break;
        if (setup_->chFxKind(s) != kind_ || !channels_ || !channels_->isEffectOn(s))
            continue;
        bool paired = setup_->isPaired(s);
        if (!paired)
            chCombo_->addItem(setup_->channelLabel(s, false), false, s);
        else if ((s & 1) == 0)
            chCombo_->addItem(setup_->channelLabel(s, true), false, s);
        if (s == channel_) {
            int shown = chCombo_->count() - 1;
            // Searched from the end because a pair's odd channel has no entry of its own: with 0
            // and 1 paired and channel_ 1, the entry wanted is the one that holds 0. If that one
            // was passed over, its effect being off, shown ends at -1.
            while (shown >= 0 && chCombo_->itemData(shown).toInt() != (paired ? (s & ~1) : s))
                --shown;
            if (shown >= 0) {
                chCombo_->setCurrentIndex(shown, false);
                found = true;
            }
        }
    }
    if (!found && prev != -1)
        emitBoth(this, prev, kind_);
}

// The closed signal has two forms, with and without the effect type. Both are sent, so a listener
// connected to either one hears of it.
void EffectEditorWindow::emitBoth(EffectEditorWindow* w, int ch, int fxType)
{
    Q_EMIT w->closed(ch, 1, fxType);
    Q_EMIT w->closed(ch, 1);
}

// A type outside 0 to 2 is ignored and the editor stays as it is. Otherwise a record already made
// for the type is shown again, and only a type not met before loads a plug-in. folderIndex_ is set
// early because workingFolder() depends on it.
void EffectEditorWindow::setReverbType(int type)
{
    if (type < 0 || type > 2)
        return;
    reverbType_ = type;
    folderIndex_ = type;
    if (QWidget* editor = currentEditor())
        editor->hide();
    for (auto& record : records_) {
        if (record->lumQ && record->lumQ->effectType() == type) {
            current_ = record.get();
            showNotice({});
            if (record->editor)
                record->editor->show();
            sizeToEditor(record->effect, record->editor);
            listPresetFolder();
            addPresets(workingFolder(), false);
            update();
            return;
        }
    }
    loadEditorPlugin(true);
    listPresetFolder();
    addPresets(workingFolder(), false);
    update();
}

void EffectEditorWindow::customEvent(QEvent* event)
{
    if (event->type() != eventType(kFxEvent))
        return EffectWindow::customEvent(event);
    auto* fx = static_cast<FxEvent*>(event);
    if (fx->address() == mem::FxRevType) {
        setReverbType(fx->value());
        return;
    }
    // Checked after the reverb type, which is followed even while the window is hidden. For the
    // rest, a hidden window has already reported itself closed, and setChannel could make it do so
    // again. A minimised window is not hidden in this sense and keeps following.
    if (isHidden())
        return;
    switch (fx->address()) {
    case 0:
    case 5:
    case 6:
    case 161:
    case 162:
        // The event's value is not used: setChannel reads pairing and effect type afresh.
        setChannel(channel_);
        break;
    default:
        break;
    }
}

// --- Presets.

void EffectEditorWindow::listPresetFolder()
{
    // Only a plug-in with the reverb interface has a preset folder of its own here. This call
    // clears the list, so it has to come before the working folder is added, or those presets
    // would be lost again.
    if (!current_ || !current_->lumQ)
        return;
    QString folder = commonDataFolder() + QStringLiteral("/VST3 Presets/Kolvarden Media Technologies/")
        + QLatin1String(kReverbFolders[std::clamp(reverbType_, 0, 2)]);
    addPresets(folder, true);
}

QString EffectEditorWindow::workingFolder() const
{
    // One folder is kept for each reverb type or model. If it no longer exists the documents
    // folder is used instead, but the setting stays and counts again once the folder is back.
    QString folder = settings_->value(QStringLiteral("WorkingFolder%1").arg(folderIndex_)).toString();
    if (folder.isEmpty() || !QDir(folder).exists())
        return MySettings::documentsFolder();
    return folder;
}

void EffectEditorWindow::rememberWorkingFolder(const QString& file)
{
    // A cancelled dialog gives an empty name, and the folder stored before then stays.
    if (file.isEmpty())
        return;
    QDir folder = QFileInfo(file).absoluteDir();
    if (folder.exists())
        settings_->setValue(QStringLiteral("WorkingFolder%1").arg(folderIndex_), folder.absolutePath());
}

int EffectEditorWindow::presetIndexOf(const QString& path) const
{
    return presetIndex_.value(fileIdentity(path), -1);
}

// The item and its entry in presetIndex_ are added together. The stored indexes stay right because
// items are only added at the end, and addPresets clears list and index together.
void EffectEditorWindow::appendPreset(const QString& path, const QString& identity)
{
    presetCombo_->addItem(shownFileName(QFileInfo(path).completeBaseName()), false, path);
    presetIndex_.insert(identity, presetCombo_->count() - 1);
}

// Asks the scanner for the folder's presets of the current effect's classes; they arrive in
// batches through the lambda. With clear, scans still running are cancelled first, or their late
// batches would put the former effect's presets into the emptied list.
void EffectEditorWindow::addPresets(const QString& folder, bool clear)
{
    if (!presetCombo_ || !current_ || !current_->effect)
        return;
    if (clear) {
        QSignalBlocker block(presetCombo_);
        presetScanner_->cancel();
        presetCombo_->clear();
        presetIndex_.clear();
    }
    QList<QBClassId> ids;
    current_->effect->presetClassIds(ids);
    // A file is listed once, whichever folder or path it was met under.
    const int error = presetScanner_->scan(folder, ids, [this](const PresetScanner::Batch& batch) {
        QSignalBlocker block(presetCombo_);
        for (const ScannedPreset& preset : batch)
            if (!presetIndex_.contains(preset.identity))
                appendPreset(preset.path, preset.identity);
    });
    if (error == 0) {
        presetProblemShown_ = false;
        return;
    }
    // Once for the folders of one attempt (the window asks for two as it opens); the box comes
    // over the window once it shows, never from within its making.
    if (std::exchange(presetProblemShown_, true))
        return;
    const QString text = presetsNotListedText(cLibraryText(error, ""));
    std::fprintf(stderr, "%s\n", qPrintable(text));
    // With this as its context, the call is dropped if the window is deleted before the timer
    // fires.
    QTimer::singleShot(0, this, [this, text] { MyMessageBox::warning(this, text); });
}

QString EffectEditorWindow::presetsNotListedText(const QString& why)
{
    return tr("The presets could not be listed: no thread could be started (%1).").arg(why);
}

bool EffectEditorWindow::presetsListed() const
{
    return presetScanner_->idle();
}

void EffectEditorWindow::selectOrAddPreset(const QString& path)
{
    // The file has just been loaded or saved, so selecting it must not run loadPreset on it once
    // more. It is looked up by identity, so a file listed under another path is selected there and
    // not added again.
    QSignalBlocker block(presetCombo_);
    int index = presetIndexOf(path);
    if (index < 0) {
        appendPreset(path, fileIdentity(path));
        index = presetCombo_->count() - 1;
    }
    presetCombo_->setCurrentIndex(index, false);
}

// Applies a preset in stages: the path must name a regular file, its class must not be known to be
// another effect's, and then the effect itself or the reader for earlier presets must take it.
// Only then is the path kept as the channel's preset. An empty path or no current effect returns
// false without a box; the other refusals show one.
bool EffectEditorWindow::loadPreset(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Only a regular file: a FIFO or a device chosen or dropped would hold the window.
    QFile test;
    if (QString why; !openRegularFile(test, path, &why)) {
        MyMessageBox::warning(this, QStringLiteral("%1 : %2").arg(why, shownFileName(path)));
        return false;
    }
    test.close();
    if (!current_ || !current_->effect)
        return false;
    QList<QBClassId> ids;
    current_->effect->presetClassIds(ids);
    const QByteArray local = encodeFileName(path);
    Kolvarden::FUID chosen;
    bool matched = false;
    bool otherClass = false;
    for (const QBClassId& id : ids) {
        // An answer of 1 is a match and 0 another class. Any other answer decides nothing, so the
        // file goes on to the reading below, whose failure gives the reason. The box about the
        // wrong type thus needs at least one 0 and no 1.
        int answer = Kolvarden::Vst::checkPresetClassId(local.constData(), toFuid(id));
        if (answer == 1) {
            chosen = toFuid(id);
            matched = true;
            break;
        }
        otherClass = otherClass || answer == 0;
    }
    if (!matched && otherClass) {
        MyMessageBox::warning(this, tr("This preset file doesn't match effect type."));
        return false;
    }
    Kolvarden::Vst::IComponent* component = current_->effect->component();
    const auto controller = controllerOf(component);
    // A chunk the effect's own reader takes whole (in any form it reads) is read as the effect
    // reads it, with or without the controller's part. A file of the effect's class without
    // that part and not read so may be one of the earlier editors', whose values lie in another
    // order: their reader takes it only when it is exactly what they wrote, so that the
    // effect's own state cut short or followed by bytes is not read as their values. Anything
    // else is refused, as a host refuses it.
    using Kolvarden::Vst::ChunkType;
    // Cleared so that the last message does not give the reason of some earlier call. If it is
    // still 0 at the end, the fixed text is shown.
    errno = 0;
    const Kolvarden::Vst::PresetChunk chunk
        = Kolvarden::Vst::readPresetChunk(local.constData(), ChunkType::kComponentState, kMaxComponentChunk);
    const bool own = chunk.complete && Kolvarden::Vst::componentReadsChunk(component, chunk.bytes);
    // The test for a controller matters: only for an effect that has one does the absence of that
    // part tell an earlier file from one of its own.
    if (!own && chunk.complete && matched && controller && current_->earlier
        && !Kolvarden::Vst::readPresetChunk(local.constData(), ChunkType::kControllerState, 0).listed) {
        const int error = errno;
        const QByteArray bytes(
            reinterpret_cast<const char*>(chunk.bytes.data()), qsizetype(chunk.bytes.size()));
        if (current_->earlier->loadEarlierState(bytes)) {
            presetOfChannel_[channel_] = path;
            return true;
        }
        errno = error; // the refusal is the file's, not of whatever the reader called
    }
    if (own && Kolvarden::Vst::PresetLoader(component, controller.get()).load(local.constData(), chosen)) {
        presetOfChannel_[channel_] = path;
        return true;
    }
    MyMessageBox::warning(this, cLibraryText(errno, "Failed to load preset file."));
    return false;
}

// Asks until there is a name that can be used and is either new or may be overwritten. Answering
// No asks again, while a cancelled dialog ends the save. A preset that was written is then
// selected and becomes the channel's own.
void EffectEditorWindow::fileSave()
{
    if (!current_ || !current_->effect)
        return;
    QString name;
    for (;;) {
        // The dialog runs an event loop of its own, in which a close may arrive. The flag makes
        // closeEvent put it off, so that the window is closed below, after the dialog is gone, and
        // not while the dialog still has it as parent.
        dialogOpen_ = true;
        const QString folder = workingFolder();
        QString answer
            = FileDialogs::saveFileName(this, QStringLiteral("Save Preset"), folder, kPresetFilter);
        dialogOpen_ = false;
        if (closeRequested_) {
            close();
            return;
        }
        if (answer.isEmpty())
            return;
        // The suffix is taken off in any spelling and the plain one put on, so Hall and
        // Hall.VSTPRESET both become Hall.vstpreset. This comes before fileExists, so the question
        // about overwriting is for the file that will be written.
        if (answer.right(kPresetSuffix.size()).compare(kPresetSuffix, Qt::CaseInsensitive) == 0)
            answer.chop(kPresetSuffix.size());
        answer += kPresetSuffix;
        // The dialog shows a folder's name that is no UTF-8 with U+FFFD: the folder it started
        // in is the one its bytes name.
        QString why;
        name = fileFromDialogAnswer(answer, folder, &why);
        if (name.isEmpty()) {
            MyMessageBox::warning(this, why);
            continue;
        }
        if (!fileExists(name))
            break;
        auto answerToOverwrite = MyMessageBox::question(this,
            shownFileName(name) + QStringLiteral(" already exists.\nDo you want to overwrite it?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answerToOverwrite == QMessageBox::Yes)
            break;
    }
    activateWindow();
    rememberWorkingFolder(name);
    const QByteArray local = encodeFileName(name);
    // Asked before the save, because afterwards it could no longer be told whether a file had been
    // there.
    const bool existed = fileExists(name);
    Kolvarden::Vst::IComponent* component = current_->effect->component();
    Kolvarden::Vst::PresetSaver saver(component, controllerOf(component).get());
    bool ok = saver.save(local.constData(), toFuid(current_->effect->classId()));
    // Copied before the calls that follow can change errno.
    int error = errno;
    if (ok) {
        selectOrAddPreset(name);
        presetOfChannel_[channel_] = name;
        return;
    }
    // Named, with the reason, and what became of the file: a failed save leaves it as it was.
    Replacement failed;
    failed.existed = existed;
    failed.why = cLibraryText(error, "the preset could not be written");
    if (!saver.leftOver().empty())
        failed.leftOver = decodeFileName(QByteArray::fromStdString(saver.leftOver()));
    MyMessageBox::warning(this,
        failed.failureText(
            tr("Failed to save preset file (%1).").arg(QDir::toNativeSeparators(shownFileName(name)))));
}

void EffectEditorWindow::fileOpen()
{
    dialogOpen_ = true;
    QString name
        = FileDialogs::openFileName(this, QStringLiteral("Load Preset"), workingFolder(), kPresetFilter);
    dialogOpen_ = false;
    if (closeRequested_) {
        close();
        return;
    }
    rememberWorkingFolder(name);
    if (loadPreset(name)) {
        // The file's folder has just been remembered, so its other presets join the list without
        // clearing it. The scan may still be under way when the file itself is added on the next
        // line; the check by identity keeps it from being listed twice.
        addPresets(workingFolder(), false);
        selectOrAddPreset(name);
    }
}

// Of several dropped files only the first counts, and it must exist and end in the preset suffix,
// in capitals or not. An empty answer means the drop is none of this window's, and loadPreset
// returns false for it without a box.
QString EffectEditorWindow::droppedPresetPath(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    QString path = localFileName(data->urls().first());
    if (path.isEmpty() || !fileExists(path) || !path.toLower().endsWith(kPresetSuffix))
        return {};
    return path;
}

void EffectEditorWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedPresetPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void EffectEditorWindow::dropEvent(QDropEvent* event)
{
    QString path = droppedPresetPath(event->mimeData());
    if (loadPreset(path))
        selectOrAddPreset(path);
}

void EffectEditorWindow::selected_chCombo(int index)
{
    if (!chCombo_ || index < 0)
        return;
    // The item's data is the channel, which need not equal the index: after a pair 0 and 1, the
    // next entry may hold 2. It is read before setChannel, which rebuilds the list and may shift
    // its entries.
    int ch = chCombo_->itemData(index).toInt();
    setChannel(ch);
    Q_EMIT changedCh(ch);
}

void EffectEditorWindow::selected_presetCombo(int index)
{
    if (presetCombo_ && index >= 0)
        loadPreset(presetCombo_->itemData(index).toString());
}

void EffectEditorWindow::clicked_menuButton()
{
    // Declared before the menu so that it is destroyed after it: setStyle does not take ownership,
    // and the menu must not outlive its style.
    CMenuStyle style;
    QMenu menu(this);
    menu.setStyle(&style);
    QFont font(QStringLiteral("Orvane EBM8 Expanded"));
    font.setPointSize(8);
    resources::styleFont(font);
    menu.setFont(font);
    menu.addAction(tr("&Open"), QKeySequence(QStringLiteral("Ctrl+O")), this, &EffectEditorWindow::fileOpen);
    menu.addAction(tr("&Save"), QKeySequence(QStringLiteral("Ctrl+S")), this, &EffectEditorWindow::fileSave);
    menu.exec(mapToGlobal(QPoint(66, 25)));
}

void EffectEditorWindow::clicked_minimizeButton()
{
    showMinimized();
}

void EffectEditorWindow::slotDigitalLayoutChanged()
{
    rebuildChannelList();
}

// The argument is not used. The rate is asked of the model service, and 44100 stands when there is
// none, when the call fails or when it reports nothing above 0.
void EffectEditorWindow::samplingFrequencyChanged(int)
{
    if (reverb_ || !current_ || !current_->effect)
        return;
    int rate = 44100;
    int32_t reported = 0;
    if (setup_ && setup_->modelService() && SUCCEEDED(setup_->modelService()->getSampleRate(&reported))
        && reported > 0)
        rate = reported;
    current_->effect->setSampleRate(rate);
}

void EffectEditorWindow::samplingFrequencyChanged()
{
    samplingFrequencyChanged(44100);
}

// --- Closing, placing, painting, dragging.

void EffectEditorWindow::clicked_closeButton()
{
    // Run by the close button and, through closeEvent, by every close that is not put off. The
    // button alone only hides the window; it does not delete it.
    hide();
    int index = chCombo_ ? chCombo_->currentIndex() : -1;
    if (index >= 0) {
        int ch = chCombo_->itemData(index).toInt();
        int fxType = reverb_ ? reverbType_ : kind_;
        // A pair is listed under its even channel, so the odd one has to be reported as well: for
        // entry 2, closed goes out for 3 and then for 2.
        if (setup_ && setup_->isPaired(ch))
            emitBoth(this, ch + 1, fxType);
        emitBoth(this, ch, fxType);
    }
    // The settings are what placeWindow reads when such a window is next made. The scene memory,
    // where there is one, gets the position as well.
    settings_->setValue(QStringLiteral("x"), pos().x());
    settings_->setValue(QStringLiteral("y"), pos().y());
    if (setup_ && setup_->sceneMemory()) {
        if (reverb_)
            setup_->sceneMemory()->setLumQWindowPosition(pos());
        else
            setup_->sceneMemory()->setFxWindowPosition(kind_, pos());
    }
}

void EffectEditorWindow::closeEvent(QCloseEvent* event)
{
    if (dialogOpen_) {
        // The dialog's caller closes the window once the dialog has returned.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    clicked_closeButton();
    EffectWindow::closeEvent(event);
}

namespace {

// The area of screens that holds the whole of r (right and bottom being an area's last column
// and row), or an empty rectangle.
QRect areaHolding(const std::vector<QRect>& areas, const QRect& r)
{
    // QRect::right() is left + width - 1, so this comparison asks for a pixel to spare: on an area
    // with columns 0 to 1919, a window 400 wide fits up to x 1519. One that straddles two screens
    // lies whole in neither and gives the empty rectangle.
    for (const QRect& area : areas)
        if (area.left() <= r.left() && r.left() + r.width() <= area.right() && area.top() <= r.top()
            && r.top() + r.height() <= area.bottom())
            return area;
    return {};
}

std::vector<QRect> screenAreas()
{
    // The available geometry leaves out panels and docks, so a window is not placed beneath them.
    std::vector<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}

} // namespace

// Only computes a place from the rectangles it is given; the caller moves the window. The
// candidates are tried in order, and the first that lies whole on one screen and overlaps no shown
// effect window wins.
QPoint EffectEditorWindow::firstPlace(const QRect& mainRect, const QSize& size, bool reverb,
    const std::vector<QRect>& others, const std::vector<QRect>& screens)
{
    // Just below the main window: a channel window at its left edge, the reverb window at its
    // right (412 pixels left of it at the narrowest width); then beside or below the other
    // effect windows shown, so that none covers another.
    const int x = reverb ? mainRect.right() - 412 - (size.width() - (kMinEditorWidth + 4)) : mainRect.left();
    // At the narrowest width the bracket in x is 0. A reverb window 100 pixels wider starts 100
    // further left, so its right edge stays where it was.
    std::vector<QRect> candidates { QRect(QPoint(x, mainRect.bottom() + 1), size) };
    // Three places for each shown window: right of it, left of it and below it. Next to one that
    // covers columns 400 to 799, a window 300 wide would start at 800 or at 100; the edges meet
    // without overlapping.
    for (const QRect& o : others)
        for (const QPoint& p : { QPoint(o.right() + 1, o.top()), QPoint(o.left() - size.width(), o.top()),
                 QPoint(o.left(), o.bottom() + 1) })
            candidates.emplace_back(p, size);
    auto clear = [&](const QRect& r) {
        return std::none_of(others.begin(), others.end(), [&](const QRect& o) { return o.intersects(r); });
    };
    for (const QRect& r : candidates)
        if (!areaHolding(screens, r).isEmpty() && clear(r))
            return r.topLeft();
    // No free place fits: the first one, pulled onto the screen of the main window.
    const QRect& first = candidates.front();
    // The inner max keeps the bounds of clamp in order. For a window wider than the screen, right
    // - width lies below left, and clamp has no defined result for reversed bounds; such a window
    // starts at the screen's left edge. The same holds for the height.
    for (const QRect& area : screens)
        if (area.contains(mainRect.center()))
            return QPoint(
                std::clamp(first.left(), area.left(), std::max(area.left(), area.right() - size.width())),
                std::clamp(first.top(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    return first.topLeft();
}

void EffectEditorWindow::placeWindow(const QRect& mainRect)
{
    const std::vector<QRect> screens = screenAreas();
    // Where the user left the window, when it is on a screen.
    const int storedX = settings_->value(QStringLiteral("x"), kNoPosition).toInt();
    const int storedY = settings_->value(QStringLiteral("y"), 0).toInt();
    // The return comes whether or not the stored place is still on a screen, so firstPlace serves
    // only a window without a stored one. When the stored place is on no screen, the window is not
    // moved here.
    if (storedX != kNoPosition) {
        if (!areaHolding(screens, QRect(QPoint(storedX, storedY), size())).isEmpty())
            move(storedX, storedY);
        return;
    }
    std::vector<QRect> others;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && qobject_cast<EffectEditorWindow*>(w))
            others.push_back(w->frameGeometry());
    move(firstPlace(mainRect, size(), reverb_, others, screens));
}

void EffectEditorWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setClipRegion(event->region());
    p.drawPixmap(2, 2, toolbarLeft_);
    // The centre picture is stretched over what the two ends leave: an area 600 wide with ends of
    // 5 and 200 leaves 395. When the ends alone fill the area there is nothing to draw between
    // them.
    int centreWidth = editorSize_.width() - toolbarLeft_.width() - toolbarRight_.width();
    if (centreWidth > 0 && !toolbarCentre_.isNull())
        p.drawPixmap(7, 2, toolbarCentre_.scaled(centreWidth, 27, Qt::IgnoreAspectRatio));
    p.drawPixmap(toolbarLeft_.width() + std::max(centreWidth, 0) + 2, 2, toolbarRight_);
    // The black fields lie beneath the toolbar's controls: close and minimise, then the file
    // button with the channel list, then the preset list. They repeat positions set in the
    // constructor and have to change with them.
    for (const QRect& r : { QRect(QPoint(8, 5), QPoint(46, 24)), QRect(QPoint(67, 5), QPoint(211, 24)),
             QRect(QPoint(228, 5), QPoint(412, 24)) })
        p.fillRect(r, Qt::black);
}

void EffectEditorWindow::showEvent(QShowEvent* event)
{
    EffectWindow::showEvent(event);
    update();
}

void EffectEditorWindow::mousePressEvent(QMouseEvent* event)
{
    dragging_ = true;
    // Where the window was grabbed, in its own coordinates. Grabbed at (50, 10) with the pointer
    // then at (500, 300) on the screen, the window moves to (450, 290), so the same spot stays
    // under the pointer.
    dragStart_ = event->position().toPoint();
}

void EffectEditorWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A press of any button sets dragging_, so the left one is tested here.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragStart_);
}

void EffectEditorWindow::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

} // namespace qb::app
