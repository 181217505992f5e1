/*
 * Keeps the numbered scenes of the mixer in memory and moves them between the device, scene files,
 * the settings file and a list of scenes to import. Slots are filled by a store from the device,
 * by an import or by a file. A recall goes through pendingRecall_ into applyPendingRecall, which
 * hands the stored blob back to the device. Reading a scene file has two stages: checkSceneFile
 * decides without changing the object, and takeSceneFile then replaces the slots. slots_ stays
 * empty when the constructor gets no model service, so code that indexes it must check first.
 * Unsaved changes are the sum of modified_, for the slots, and the device's own flag.
 */
#include "app/core/SceneMemory.h"

#include "app/core/FileDialogs.h"
#include "app/core/MyMessageBox.h"
#include "app/core/RegularFile.h"
#include "app/core/SetupData.h"
#include "app/core/StringUtilities.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/model/SceneChunk.h"
#include "memapi/model/SceneChunkReader.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtDebug>

#include <algorithm>
#include <cstdint>
#include <span>

namespace qb::app {

namespace {

const QString kFileFilter = QStringLiteral("Scene Files (*.QB318)");
const QString kExtension = QStringLiteral(".QB318");

QString workingFolderKey()
{
    return QStringLiteral("WorkingFolder");
}

// A clause without a full stop, because it is set into longer sentences such as "is damaged and
// was left empty: %3.". It is a function so that the translation is looked up at the time of use,
// not while static objects are built.
QString unloadableText()
{
    return QObject::tr("its data is not a scene the device can take");
}

// What the memory server takes as a scene and can send in one dump. A recall takes the
// channel effects out of the device before it hands the scene over, so a scene the server
// would refuse must be found before that.
bool isLoadableScene(const QByteArray& blob)
{
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(blob.constData()), std::size_t(blob.size()));
    // An empty blob is refused before the chunk check, and a negative result of that check counts
    // as a refusal. The size limit is inclusive: a blob of exactly kMaxDumpBlob bytes passes.
    return !bytes.empty() && bytes.size() <= qb::mem::sysex::kMaxDumpBlob
        && qb::mem::SceneChunkReader::check(bytes, qb::mem::kSectionCurrentScene) >= 0;
}

// Empties the scenes the memory server would refuse, so that no recall fails on them later and
// no later save carries them on; each is noted for the user.
void emptyDamagedScenes(SceneFileContent& content)
{
    for (std::optional<SceneRecord>& record : content.scenes) {
        // A record without data is an ordinary empty slot. Without the hasData test it would fail
        // isLoadableScene for its empty blob and be reported to the user as damaged.
        if (!record || !record->hasData() || isLoadableScene(record->blob))
            continue;
        // The note is made before the record is emptied, since the name it quotes is lost with the
        // replacement. The number stays, so the record still belongs to its slot.
        content.notes.push_back(
            { SceneFileNote::Kind::kEmptied, record->number, {}, record->name, unloadableText(), {} });
        *record = SceneRecord::empty(record->number);
    }
}

// What a file's notes say, one line each under a heading naming the file; empty without notes.
QString notesText(const QString& file, const std::vector<SceneFileNote>& notes)
{
    if (notes.empty())
        return {};
    QStringList lines { QObject::tr("Some scenes of %1 could not be read as they were:").arg(file) };
    for (const SceneFileNote& note : notes) {
        const QString slot = QString::number(note.slot);
        switch (note.kind) {
        case SceneFileNote::Kind::kEmptied:
            // The values go in with one arg call, which replaces the markers in a single pass.
            // With chained calls a scene named "Mix %3" would have its own text taken for a
            // marker.
            lines << QObject::tr("Scene %1 \"%2\" is damaged and was left empty: %3.")
                         .arg(slot, note.name, note.why);
            break;
        case SceneFileNote::Kind::kNameCut:
            lines << QObject::tr("The name of scene %1 was longer than %2 characters and was cut to \"%3\".")
                         .arg(slot, QString::number(kMaxSceneNameLength), note.name);
            break;
        case SceneFileNote::Kind::kSkipped:
            lines << (note.number.isEmpty()
                    ? QObject::tr("A scene without a number (\"%1\") was skipped.").arg(note.name)
                    : QObject::tr("A scene numbered %1 (\"%2\") was skipped: scenes are numbered 1 to 20.")
                          .arg(note.number, note.name));
            break;
        case SceneFileNote::Kind::kReplaced:
            lines << QObject::tr("Scene %1 \"%2\" was replaced by a later scene of the same number, \"%3\".")
                         .arg(slot, note.name, note.keptName);
            break;
        case SceneFileNote::Kind::kCurrentSceneDropped:
            lines << QObject::tr("The current scene number %1 is outside 0 to 20 and was not read.")
                         .arg(note.number);
            break;
        case SceneFileNote::Kind::kCurrentMixDropped:
            lines << QObject::tr("The current mix is damaged and was not read: %1.").arg(note.why);
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Without a setup object, its API or the model service the constructor returns with no slots at
// all. Code that finds a filled slots_ may therefore rely on setupData_, api_ and model_ being
// there, while muteSolo_ can still be null and is tested at each use.
SceneMemory::SceneMemory(SetupData* setupData, IMuteSolo* muteSolo)
    : setupData_(setupData)
    , muteSolo_(muteSolo)
{
    api_ = setupData ? setupData->memApi() : nullptr;
    if (!api_ || FAILED(api_->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model_)))
        || !model_) {
        model_ = nullptr;
        return;
    }
    // Position and record number agree from the start: slots_[5] holds the record numbered 5.
    // Later code indexes by record number, so whatever replaces a record has to keep this.
    for (int slot = 0; slot < kSceneSlotCount; ++slot) {
        slots_.push_back(SceneRecord::empty(slot));
        importSource_.push_back(SceneRecord::empty(slot));
    }
    QByteArray blob;
    // The mix the device holds at this moment becomes the "Initial Data" scene. If it can't be
    // read, the slot stays empty and recallScene refuses it.
    if (readDeviceScene(blob) == S_OK) {
        SceneRecord initial;
        initial.number = kInitialDataSlot;
        initial.name = QStringLiteral("Initial Data");
        initial.blob = blob;
        initial.io = initial.chStripPatch = initial.extFx = 0;
        slots_[kInitialDataSlot] = initial;
    }
}

// QueryInterface handed out a counted reference for model_, which is given back here. api_ came
// from the setup object and is not released here.
SceneMemory::~SceneMemory()
{
    if (model_)
        model_->Release();
}

// Copies the device's current scene into blob and gives S_OK only for 1 to kMaxSceneBlobBytes
// bytes. On a failure blob is left as it was, so callers must test the result before they use it.
HRESULT SceneMemory::readDeviceScene(QByteArray& blob) const
{
    if (!api_)
        return E_FAIL;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    const HRESULT hr = api_->getCurrentScene(&bytes, &size, false);
    if (FAILED(hr))
        return hr;
    // An empty scene would read as an empty slot.
    const bool usable = bytes && size > 0 && size <= uint32_t(kMaxSceneBlobBytes);
    // The QByteArray makes its own copy of the bytes, so the buffer can be freed right after. It
    // is freed for an unusable size too, and CoTaskMemFree accepts null.
    if (usable)
        blob = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    CoTaskMemFree(bytes);
    return usable ? S_OK : E_FAIL;
}

// Saves the device's current mix into a slot. The device is read into a local record first, so a
// failed read leaves the slot, currentScene_ and modified_ as they were.
bool SceneMemory::storeScene(int slot, const QString& name)
{
    if (!isSlot(slot))
        return false;
    SceneRecord record;
    if (readDeviceScene(record.blob) != S_OK)
        return false;
    record.number = slot;
    record.name = name;
    if (muteSolo_) {
        record.muteStatus = muteSolo_->muteStatus();
        record.muteRows = muteSolo_->channelCount();
        record.muteColumns = muteSolo_->outputChannelCount();
    }
    record.insertPoints = setupData_->fxInsPointBytes();
    record.insertPointCount = setupData_->fxChannelCount();
    record.chFxTypes = setupData_->chFxTypeBytes();
    record.chFxTypeCount = setupData_->fxChannelCount();
    // Has to come before the move: it compares the new record with what the slot still holds.
    // Afterwards the slot would be compared with a record already moved from.
    markModifiedIfChanged(slot, record);
    slots_[slot] = std::move(record);
    currentScene_ = slot;
    // The server clears its own modified flag when it takes the command; the device answers
    // with a status report that ends the tool area's store lock.
    model_->sendCommand(kCmdStore, nullptr, 0);
    Q_EMIT scenesStored();
    return true;
}

// The second argument has no effect. An empty slot is refused here, before pendingRecall_ is set,
// so no request is left behind for it.
bool SceneMemory::recallScene(int slot, int)
{
    if (!isSlot(slot) || !slots_[slot].hasData())
        return false;
    pendingRecall_ = slot;
    return applyPendingRecall();
}

// Hands the scene in pendingRecall_ to the device. The order matters: check the blob, set the mute
// state, remove the channel effects, load the scene, then announce it and set insert points and
// effect types. The result is true only when the device took the scene.
bool SceneMemory::applyPendingRecall()
{
    const int slot = pendingRecall_;
    if (!isSlot(slot))
        return false;
    // Cleared before any other work, so each request is used once: a refused scene is not tried
    // again, and a receiver of sceneRecall that calls back in does not start the same recall.
    pendingRecall_ = -1;
    // A copy: the receivers of sceneRecall may change the slots.
    const SceneRecord record = slots_[slot];
    if (!isLoadableScene(record.blob)) {
        qWarning().noquote() << "scene" << slot << "not recalled: the memory server would refuse it";
        return false;
    }
    // A record may come without mute bytes, for example from a file whose MuteStatus element is
    // empty. The present mute state then stays, and setStatusRecalled is told false.
    const bool hasMuteStatus = !record.muteStatus.isEmpty();
    QByteArray previousMuteStatus;
    if (muteSolo_) {
        if (hasMuteStatus) {
            // The old state is fetched before it is overwritten, because it is what gets put back
            // if the device refuses the scene.
            previousMuteStatus = muteSolo_->muteStatus();
            muteSolo_->setMuteStatus(record.muteStatus);
        }
        muteSolo_->setStatusRecalled(hasMuteStatus);
    }
    for (int channel = 0; channel < setupData_->fxChannelCount(); ++channel) {
        api_->removeEffect(0, uint16_t(channel));
        api_->removeEffect(1, uint16_t(channel));
    }
    const HRESULT loaded = api_->setCurrentScene(
        reinterpret_cast<const uint8_t*>(record.blob.constData()), uint32_t(record.blob.size()), 1);
    if (FAILED(loaded)) {
        // The scene was not taken: the mixer keeps its own mute and effect state.
        if (muteSolo_) {
            if (hasMuteStatus)
                muteSolo_->setMuteStatus(previousMuteStatus);
            muteSolo_->setStatusRecalled(false);
        }
        return false;
    }
    // Sent once the device has the scene but before insert points and effect types are set below,
    // so a directly connected receiver still finds the earlier values of those two.
    Q_EMIT sceneRecall();
    // The initial scene was stored without insert points or effect types, so empty arrays are
    // passed for it with the flag true. Another scene passes its own bytes, and where it has none
    // the present setting is left alone.
    if (slot == kInitialDataSlot) {
        setupData_->setFxInsPoints({}, true);
        setupData_->setChFxTypes({}, true);
    } else {
        if (!record.insertPoints.isEmpty())
            setupData_->setFxInsPoints(record.insertPoints, false);
        if (!record.chFxTypes.isEmpty())
            setupData_->setChFxTypes(record.chFxTypes, false);
    }
    return true;
}

QString SceneMemory::sceneName(int slot) const
{
    return isSlot(slot) ? slots_[slot].name : QString();
}

void SceneMemory::setSceneName(int slot, const QString& name)
{
    if (!isSlot(slot) || slots_[slot].name == name)
        return;
    slots_[slot].name = name;
    // Kept at once like a store, so that a crash does not bring the old name back.
    Q_EMIT scenesStored();
}

QString SceneMemory::defaultSceneName(int slot) const
{
    return isSlot(slot) ? NS_QBUtilities::concat(QStringLiteral("Scene "), QString::number(slot)) : QString();
}

// True only for user slots: the initial data and the current mix also occupy slots but do not
// count here, even when they hold data.
bool SceneMemory::hasSceneData(int slot) const
{
    return isSlot(slot) && slot >= kFirstUserSlot && slot <= kLastUserSlot && slots_[slot].hasData();
}

// A slot outside the chosen list counts as empty, so callers may pass an unchecked index, also
// when the lists were never filled.
bool SceneMemory::isSceneEmpty(int slot, bool fromImportSource) const
{
    const auto& records = list(fromImportSource);
    return slot < 0 || slot >= int(records.size()) || !records[slot].hasData();
}

// The argument has no effect: the search always runs over slots_, never over the import list. The
// result is -1 when no empty slot is found.
int SceneMemory::firstEmptySlot(bool) const
{
    for (int slot = kFirstUserSlot; slot < int(slots_.size()); ++slot)
        if (!slots_[slot].hasData())
            return slot;
    return -1;
}

// Both ends are included, so (1, 20) empties twenty slots. A range that reaches outside the list
// clears nothing at all, rather than the part that fits.
void SceneMemory::clearSlots(bool inImportSource, int first, int last)
{
    auto& records = list(inImportSource);
    if (first < 0 || first > last || last >= int(records.size()))
        return;
    for (int slot = first; slot <= last; ++slot)
        records[slot] = SceneRecord::empty(slot);
}

void SceneMemory::initializeAllScenes()
{
    if (!isSlot(kLastUserSlot))
        return;
    // Runs before the clearing, since it needs the old contents. Slots that already have the
    // default name and no data do not count as a change, so initializing an untouched memory
    // raises no flag.
    for (int slot = kFirstUserSlot; slot <= kLastUserSlot; ++slot)
        if (slots_[slot].name != SceneRecord().name || slots_[slot].hasData())
            modified_ = true;
    clearSlots(false, kFirstUserSlot, kLastUserSlot);
}

// modified_ covers the slots and the API call covers the mix in the device. The comparison is with
// S_OK itself, because S_FALSE is a success code too and would pass a SUCCEEDED test.
bool SceneMemory::isModified() const
{
    return modified_ || (api_ && api_->isModified() == S_OK);
}

// Only ever raises the flag; a successful save or loading a scene file lowers it. Call it while
// the slot still holds the old record.
void SceneMemory::markModifiedIfChanged(int slot, const SceneRecord& record)
{
    if (isSlot(slot) && !slots_[slot].sameScene(record))
        modified_ = true;
}

QString SceneMemory::importSceneName(int index) const
{
    return index >= 0 && index < int(importSource_.size()) ? importSource_[index].name : QString();
}

void SceneMemory::selectImport(int sourceIndex, int slot)
{
    // An import list without a current row gives -1.
    if (sourceIndex < 0 || sourceIndex >= int(importSource_.size()) || slot < 0 || slot >= kSceneSlotCount)
        return;
    SceneRecord copy = importSource_[sourceIndex];
    // The copy takes the number of its destination: source 3 chosen for slot 7 becomes record 7.
    // The file writer takes "No" from this field, so the old number would save the scene under the
    // wrong slot.
    copy.number = slot;
    importSelection_[slot] = std::move(copy);
}

// Drops both the choices and the scenes they were chosen from, so another import needs a file to
// be read again.
void SceneMemory::clearImportSelection()
{
    for (auto& chosen : importSelection_)
        chosen.reset();
    clearSlots(true, 0, kSceneSlotCount - 1);
}

// Asks whether the import would replace a mix with unsaved changes: applyImport recalls a scene
// chosen for the current slot at once. Only the device's flag is asked here, since modified_ is
// about the slots.
bool SceneMemory::importOverwritesModifiedCurrent() const
{
    return currentScene_ >= 0 && currentScene_ < kSceneSlotCount
        && importSelection_[currentScene_].has_value() && api_ && api_->isModified() == S_OK;
}

// Moves the chosen scenes into their slots. The result tells whether the device took a recalled
// scene, not whether anything was imported: an import that leaves out the current slot gives
// false.
bool SceneMemory::applyImport()
{
    bool recalled = false;
    bool stored = false;
    for (int slot = kFirstUserSlot; slot <= kLastUserSlot && isSlot(slot); ++slot) {
        if (!importSelection_[slot])
            continue;
        stored = true;
        // Once the flag is up, further comparisons can't change it. The comparison has to precede
        // the move below, which overwrites the old record.
        if (!modified_)
            markModifiedIfChanged(slot, *importSelection_[slot]);
        slots_[slot] = std::move(*importSelection_[slot]);
        importSelection_[slot].reset();
        // Recalled inside the loop, so receivers of sceneRecall run while higher slots still hold
        // their old scenes. scenesStored follows once, after the loop, when all slots are final.
        if (slot == currentScene_ && slots_[slot].hasData()) {
            pendingRecall_ = slot;
            recalled = applyPendingRecall();
        }
    }
    clearSlots(true, 0, kSceneSlotCount - 1);
    if (stored)
        Q_EMIT scenesStored();
    return recalled;
}

// The pointer leads into slots_ itself, so a later store, import or file load changes what it
// shows. Callers who need a lasting state should copy the record.
const SceneRecord* SceneMemory::scene(int slot) const
{
    return isSlot(slot) ? &slots_[slot] : nullptr;
}

const SceneRecord* SceneMemory::importScene(int slot) const
{
    return slot >= 0 && slot < int(importSource_.size()) ? &importSource_[slot] : nullptr;
}

void SceneMemory::setFxWindowPosition(int index, const QPoint& position)
{
    if (index >= 0 && index < int(viewSettings_.fxWindowPositions.size()))
        viewSettings_.fxWindowPositions[index] = position;
}

// Builds a record of the live mix without touching the slots. When the device can't be read it
// gives nothing, and the callers then write neither the current mix nor the current scene number.
std::optional<SceneRecord> SceneMemory::currentData() const
{
    SceneRecord current;
    if (readDeviceScene(current.blob) != S_OK)
        return std::nullopt;
    current.number = kCurrentSceneSlot;
    current.io = current.chStripPatch = current.extFx = 0;
    if (muteSolo_) {
        current.muteRows = muteSolo_->channelCount();
        current.muteColumns = muteSolo_->outputChannelCount();
        muteSolo_->appendMuteStatus(current.muteStatus);
    }
    current.insertPointCount = current.chFxTypeCount = setupData_->fxChannelCount();
    setupData_->appendFxInsPoints(current.insertPoints);
    setupData_->appendChFxTypes(current.chFxTypes);
    return current;
}

// --- Scene files

bool SceneMemory::openSceneFile(QWidget* parent, bool forImport)
{
    const QString file
        = FileDialogs::openFileName(parent, tr("Open Scene File"), workingFolder(), kFileFilter);
    if (file.isEmpty()) {
        importMode_ = false;
        return false;
    }
    // The folder is remembered before the file is read, so the next dialog opens there even if
    // this file is refused.
    rememberWorkingFolder(file);
    return readSceneFile(parent, file, forImport);
}

// Name and reason go in with one arg call, so a "%2" inside a file name stays as it is. A text
// used with an empty reason must hold no second marker, because nothing would fill it.
QString SceneFileRefusal::line(const QString& name) const
{
    return why.isEmpty() ? text.arg(name) : text.arg(name, why);
}

// Only the reason is known here. Both markers stay in the text until line() fills them, which lets
// showRefusal form the message with two spellings of the name.
SceneFileRefusal SceneMemory::unreadable(const QString& why)
{
    return { tr("%1 could not be read: %2."), why };
}

void SceneMemory::showRefusal(
    QWidget* parent, const QString& path, const SceneFileRefusal& refusal, bool forImport)
{
    const QString outcome
        = forImport ? tr("Nothing was imported.") : tr("Nothing was loaded, and the device keeps its mix.");
    const auto text = [&](const QString& name) {
        return tr("Invalid file.") + QLatin1Char('\n') + refusal.line(name) + QLatin1Char('\n') + outcome;
    };
    // On stderr the name as a second start's line shows it: none of its bytes acts on the terminal.
    qWarning().noquote() << terminalText(text(QString::fromUtf8(escapedFileName(path))));
    MyMessageBox::warning(parent, text(QDir::toNativeSeparators(shownFileName(path))), QMessageBox::Ok);
}

bool SceneMemory::readSceneFile(QWidget* parent, const QString& path, bool forImport)
{
    if (slots_.empty())
        return false;
    SceneFileRefusal refusal;
    std::optional<SceneFileContent> content = checkSceneFile(path, forImport, &refusal);
    if (!content) {
        showRefusal(parent, path, refusal, forImport);
        return false;
    }
    takeSceneFile(parent, path, std::move(*content), forImport);
    return true;
}

// Reads and judges a file without changing this object, so a refusal leaves the slots and the
// device as they were. refusal must not be null: it is written without a test.
std::optional<SceneFileContent> SceneMemory::checkSceneFile(
    const QString& path, bool forImport, SceneFileRefusal* refusal) const
{
    // Only a regular file: a device or a pipe could block or never end.
    QFile file;
    if (QString why; !openRegularFile(file, path, &why)) {
        *refusal = unreadable(why);
        return std::nullopt;
    }
    const std::optional<QByteArray> data = readBounded(file);
    file.close();
    if (!data) {
        *refusal = unreadable(tr("it cannot be read whole, or it is larger than a scene file can be"));
        return std::nullopt;
    }
    QString why;
    std::optional<SceneFileContent> content = parseSceneFile(*data, forImport, &why);
    if (!content) {
        *refusal = unreadable(why);
        return std::nullopt;
    }
    // Its current state is recalled at once: a file whose state the server would refuse
    // is refused whole.
    if (!forImport && content->currentData && !isLoadableScene(content->currentData->blob)) {
        *refusal = unreadable(tr("the current mix it holds is damaged: %1").arg(unloadableText()));
        return std::nullopt;
    }
    // Damage in a single scene costs that scene only, for an open and an import alike. The notes
    // made here join those of the parser and are shown by takeSceneFile.
    emptyDamagedScenes(*content);
    return content;
}

void SceneMemory::takeSceneFile(
    QWidget* parent, const QString& path, SceneFileContent content, bool forImport)
{
    if (slots_.empty())
        return;
    // Only a file read whole replaces anything.
    importMode_ = forImport;
    // For an import only the import list is emptied and slots_ stays untouched. For an open, the
    // current mix's slot is cleared as well, which the recall below depends on.
    clearSlots(forImport, kFirstUserSlot, kCurrentSceneSlot);
    auto& target = list(forImport);
    for (auto& record : content.scenes)
        if (record)
            target[record->number] = std::move(*record);
    if (!forImport) {
        // A file without a usable current scene number leaves currentScene_ as it was.
        if (content.currentScene)
            currentScene_ = *content.currentScene;
        if (content.currentData)
            slots_[kCurrentSceneSlot] = std::move(*content.currentData);
        // If the file held no current mix, the slot is empty after the clearing above, so the
        // recall returns false and the device keeps what it has.
        recallScene(kCurrentSceneSlot, 1);
        // The slots now match what was taken from the file, so they count as saved. An import
        // skips this block: its scenes reach slots_ through applyImport, and lastFilePath_ still
        // names the file a save should propose.
        modified_ = false;
        lastFilePath_ = absoluteFileName(path);
    }
    importMode_ = false;
    if (const QString text = notesText(QDir::toNativeSeparators(shownFileName(path)), content.notes);
        !text.isEmpty()) {
        qWarning().noquote() << terminalText(
            notesText(QString::fromUtf8(escapedFileName(path)), content.notes));
        MyMessageBox::warning(parent, text, QMessageBox::Ok);
    }
}

// Asks for a file name until one is settled, then saves. A refused name or a "No" to overwriting
// shows the dialog again, and only cancelling it ends the loop without a save.
bool SceneMemory::writeSceneFile(QWidget* parent, const QString& suggestedName)
{
    if (slots_.empty())
        return false;
    // The proposal is the suggested name, else the last file, else "Untitled.QB318". A relative
    // one is placed in the working folder.
    QString proposed = suggestedName.isEmpty() ? lastFilePath_ : suggestedName;
    // With no name yet the dialog would offer the folder's own name as the file's.
    if (proposed.isEmpty())
        proposed = QStringLiteral("Untitled") + kExtension;
    if (QDir::isRelativePath(proposed))
        proposed = workingFolder() + QLatin1Char('/') + proposed;
    // One ending of any letter case is taken off before the ending is added.
    const auto withEnding = [](QString name) {
        // Thus "mix", "mix.qb318" and "mix.QB318" all give "mix.QB318", never a doubled ending.
        if (name.endsWith(kExtension, Qt::CaseInsensitive))
            name.chop(kExtension.size());
        return name + kExtension;
    };
    // A name chosen with an ending of any letter case that is there already is that file: the
    // dialog lists "a.qb318" as a scene file, and on this system "a.QB318" would be another one.
    const auto existingSceneFile = [](const QString& answer, const QString& proposal) {
        if (!answer.endsWith(kExtension, Qt::CaseInsensitive))
            return QString();
        const QString file = fileFromDialogAnswer(answer, proposal, nullptr);
        return fileExists(file) ? file : QString();
    };
    // The file last opened or saved, proposed and left as it was, is that file whatever its
    // ending.
    const bool proposesLastFile = suggestedName.isEmpty() && !lastFilePath_.isEmpty();
    const QString proposedAsIs = absoluteFileName(proposed);
    QString file;
    for (;;) {
        const QString answer
            = FileDialogs::saveFileName(parent, tr("Save Scene File"), proposed, kFileFilter);
        if (answer.isEmpty())
            return false;
        QString why;
        // The answer is compared with the displayed form of the path, because that is what the
        // dialog could show. The real path is then used, which may differ from the displayed one.
        if (proposesLastFile && absoluteFileName(answer) == shownFileName(proposedAsIs)) {
            file = proposedAsIs;
        } else if (const QString existing = existingSceneFile(answer, proposed); !existing.isEmpty()) {
            file = existing;
        } else {
            // The dialog shows a name that is no UTF-8 with U+FFFD, which names another file; the
            // proposal's name stands whether or not its ending was left as it was.
            const QString chosen = withEnding(answer);
            file = fileFromDialogAnswer(chosen, withEnding(proposed), &why);
        }
        if (file.isEmpty()) {
            qWarning().noquote() << "scene file" << answer << "refused:" << why;
            MyMessageBox::warning(parent, why, QMessageBox::Ok);
            continue;
        }
        if (!fileExists(file))
            break;
        const QString question = NS_QBUtilities::concat(QDir::toNativeSeparators(shownFileName(file)),
            tr(" already exists.\nDo you want to overwrite it?"));
        if (MyMessageBox::question(parent, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes)
            break;
    }
    if (parent && parent->window())
        parent->window()->activateWindow();
    return saveSceneFile(parent, file);
}

bool SceneMemory::saveSceneFile(QWidget* parent, const QString& path)
{
    const QString file = absoluteFileName(path);
    const QString name = QDir::toNativeSeparators(shownFileName(file));
    // Taken from the device at this moment, not from the current mix's slot, so the file holds
    // what is in the mixer now. If the read fails, the scenes are still saved without it.
    const std::optional<SceneRecord> current = currentData();
    QByteArray contents;
    QXmlStreamWriter writer(&contents);
    // Qualified because the member function of the same name hides the free one that writes the
    // document.
    qb::app::writeSceneFile(writer, slots_, currentScene_, current ? &*current : nullptr);
    // The old file is replaced only when the new one is complete.
    Replacement replaced;
    if (writer.hasError()) {
        replaced.outcome = FileReplaced::kNotWritten;
        replaced.why = tr("the scenes could not be put in writing");
        replaced.existed = fileExists(file);
    } else {
        replaced = replaceFile(file, contents);
    }
    if (!replaced.done()) {
        const QString text = replaced.failureText(tr("Failed to write file (%1).").arg(name));
        qWarning().noquote() << terminalText(replaced.failureText(
            tr("Failed to write file (%1).").arg(QString::fromUtf8(escapedFileName(file)))));
        MyMessageBox::warning(parent, text, QMessageBox::Ok);
        return false;
    }
    // Reached only after a complete replacement. Both flags must be lowered together, or
    // isModified would still report changes; after a failure they stay up and lastFilePath_ keeps
    // its old value.
    rememberWorkingFolder(file);
    lastFilePath_ = file;
    api_->clearModified();
    modified_ = false;
    return true;
}

// Writes only the contents of an element the caller has opened and must close. The settings reader
// finds the parts by name, so their order here is free.
void SceneMemory::writeSettings(QXmlStreamWriter& writer)
{
    writeSceneData(writer, slots_);
    if (const std::optional<SceneRecord> current = currentData())
        writeCurrentData(writer, currentScene_, *current);
    writeViewSettings(writer, viewSettings_);
}

// Unlike opening a scene file, this replaces only the slots the settings contain and leaves the
// others, modified_ and lastFilePath_ alone. A damaged current mix is dropped and noted, and the
// rest is still taken.
bool SceneMemory::readSettings(QXmlStreamReader& reader, QString* why)
{
    QString reason;
    std::optional<DevSettingsContent> content = parseDevSettings(reader, &reason);
    // Recalled below: a mix the server would refuse is left out like damage the reader found.
    if (content && content->scenes.currentData && !isLoadableScene(content->scenes.currentData->blob)) {
        content->scenes.currentData.reset();
        content->scenes.notes.push_back(
            { SceneFileNote::Kind::kCurrentMixDropped, -1, {}, {}, unloadableText(), {} });
    }
    if (!content) {
        qWarning().noquote() << "settings refused:" << reason;
        if (why)
            *why = reason;
        return false;
    }
    emptyDamagedScenes(content->scenes);
    // On success too, why may carry text: the notes on what was left out. Callers must go by the
    // return value, not by whether why is empty.
    if (why)
        *why = notesText(tr("the settings file"), content->scenes.notes);
    if (!slots_.empty()) {
        for (auto& record : content->scenes.scenes)
            if (record)
                slots_[record->number] = std::move(*record);
        if (content->scenes.currentScene)
            currentScene_ = *content->scenes.currentScene;
        if (content->scenes.currentData)
            slots_[kCurrentSceneSlot] = std::move(*content->scenes.currentData);
    }
    if (content->view) {
        viewSettings_.viewMode = content->view->first;
        viewSettings_.outputChannel = content->view->second;
    }
    if (content->lumQ)
        viewSettings_.lumQWindowPosition = *content->lumQ;
    if (content->mouseControl) {
        viewSettings_.knobMouseControl = content->mouseControl->first;
        viewSettings_.sliderMouseControl = content->mouseControl->second;
    }
    if (content->layout) {
        viewSettings_.digitalMode = content->layout->first;
        viewSettings_.samplingFrequency = content->layout->second;
    }
    // Still true after the move above, since moving out of an optional's value leaves the optional
    // engaged. It comes last, so receivers of sceneRecall already find the new view settings.
    if (content->scenes.currentData)
        recallScene(kCurrentSceneSlot, 0);
    return true;
}

// Without a slash lastIndexOf gives -1 and mid(0) returns the whole text, so an empty path gives
// an empty name.
QString SceneMemory::lastFileName() const
{
    return lastFilePath_.mid(lastFilePath_.lastIndexOf(QLatin1Char('/')) + 1);
}

QString SceneMemory::workingFolder() const
{
    const QVariant value = settings_.value(workingFolderKey());
    // The value has two forms, as rememberWorkingFolder writes it: text, or the raw bytes of a
    // name that is no UTF-8. The folder may have gone since, so it is tested again and the
    // documents folder used instead.
    const QString folder
        = value.typeId() == QMetaType::QByteArray ? decodeFileName(value.toByteArray()) : value.toString();
    if (folder.isEmpty() || QDir::isRelativePath(folder) || !isFolder(folder))
        return MySettings::documentsFolder();
    return folder;
}

void SceneMemory::rememberWorkingFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString file = absoluteFileName(path);
    // For "/home/a/x.QB318" the last slash is at 7, which gives "/home/a". For "/x.QB318" it is at
    // 0, and the minimum of 1 keeps "/" instead of an empty name.
    const QString folder = file.left(std::max<qsizetype>(file.lastIndexOf(QLatin1Char('/')), 1));
    if (!isFolder(folder))
        return;
    // The settings file keeps text as UTF-8: a name that is no UTF-8 is kept as its bytes.
    if (shownFileName(folder) == folder)
        settings_.setValue(workingFolderKey(), folder);
    else
        settings_.setValue(workingFolderKey(), encodeFileName(folder));
}

} // namespace qb::app
