// The application's scene store: 20 scene slots (1 to 20), the memory server's image at start-up
// ("Initial Data", slot 0) and the current state read from a file ("Current Scene", slot 21).
// It stores the device memory into a slot, recalls a slot into the device, names and empties
// slots, tracks whether anything changed since the last scene file, stages the scenes of
// another file for import, and reads and writes the scene file and its part of the settings
// file. GUI thread only.
#pragma once

#include "app/core/MySettings.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SceneRecord.h"
#include "app/core/SetupManagers.h"
#include "memapi/IQBMemAPI.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QWidget;
class QXmlStreamReader;
class QXmlStreamWriter;

namespace qb::app {

class SetupData;

// Why a scene file is not taken: the line of its "Invalid file." box, for a name as the reader
// is shown it (shownFileName in the box, escapedFileName on a terminal).
struct SceneFileRefusal {
    QString text; // "%1" stands for the name, "%2" for why
    QString why;
    QString line(const QString& name) const;
};

class SceneMemory : public QObject {
    Q_OBJECT
public:
    // Takes the model service from the setup data's memory server; without it no slot exists
    // and every slot operation finds nothing. Slot 0 holds the server's image when it can be
    // read. Neither argument is owned; muteSolo may be null (scenes then carry no mute status).
    SceneMemory(SetupData* setupData, IMuteSolo* muteSolo);
    ~SceneMemory() override;

    // Stores the device memory into slot 0..21 under name and sends the device its store
    // command. false (nothing changed) for another slot or when the memory cannot be read.
    bool storeScene(int slot, const QString& name);
    // Recalls a slot holding data into the device. false when the slot is no slot or empty, or
    // when the server refuses or would refuse the scene (the mute status and the channel
    // effects then stay). origin has no effect.
    bool recallScene(int slot, int origin);
    // The recall sequence for the pending slot: the effects out of every input channel, the
    // scene to the server (sent with the store command), sceneRecall, then the channel
    // effects of the scene. false when nothing was pending or the server refused the scene.
    // A scene the server would refuse (its own check of the blob, and at most one dump) is
    // found first: nothing at all is sent for it.
    bool applyPendingRecall();

    QString sceneName(int slot) const; // empty outside the list
    // Not a change for isModified; a new name emits scenesStored.
    void setSceneName(int slot, const QString& name);
    QString defaultSceneName(int slot) const; // "Scene <slot>"; empty outside the list
    bool hasSceneData(int slot) const; // slots 1..20 only
    bool isSceneEmpty(int slot, bool fromImportSource) const;
    int firstEmptySlot(bool fromImportSource) const; // lowest empty of 1..21, else -1
    bool hasEmptySlot(bool fromImportSource) const { return firstEmptySlot(fromImportSource) != -1; }
    // Empties slots first..last of the chosen list; nothing unless 0 <= first <= last < 22.
    void clearSlots(bool inImportSource, int first, int last);
    void initializeAllScenes(); // empties 1..20, a change when any held a name or data
    // Changed since the last scene file was saved or loaded, here or in the server's image.
    bool isModified() const;
    // Marks a change when record differs from the slot's (name, blob and carried values).
    void markModifiedIfChanged(int slot, const SceneRecord& record);

    // --- Import from another scene file (after openSceneFile(parent, true)).
    QString importSceneName(int index) const;
    // Chooses a copy of import record sourceIndex for slot; indexes outside the list are ignored.
    void selectImport(int sourceIndex, int slot);
    void clearImportSelection();
    bool importOverwritesModifiedCurrent() const;
    // Moves the chosen records into their slots; true when the current slot was replaced by a
    // scene with data and recalled.
    bool applyImport();

    int currentScene() const { return currentScene_; }
    void setCurrentScene(int slot) { currentScene_ = slot; }
    // The record of a slot (nullptr outside the list).
    const SceneRecord* scene(int slot) const;
    const SceneRecord* importScene(int slot) const;
    bool importMode() const { return importMode_; }
    // The scene file last read (not for import) or saved, as an absolute path
    // (absoluteFileName), and its name alone; empty before any.
    const QString& lastFilePath() const { return lastFilePath_; }
    QString lastFileName() const;
    ViewSettings& viewSettings() { return viewSettings_; }
    const ViewSettings& viewSettings() const { return viewSettings_; }
    void setFxWindowPosition(int index, const QPoint& position); // index 0..4
    void setLumQWindowPosition(const QPoint& position) { viewSettings_.lumQWindowPosition = position; }

    // The device memory as a scene blob (master level and balance included): 0, or the
    // server's error with blob unchanged.
    HRESULT readDeviceScene(QByteArray& blob) const;

    // --- Scene files.
    // The open dialog, then readSceneFile; false when cancelled.
    bool openSceneFile(QWidget* parent, bool forImport);
    // Reads a scene file into the slots (or the import list). A file that cannot be read, is no
    // regular file, is refused or (unless forImport) holds current data that the server would
    // refuse shows "Invalid file." with the file and the reason over parent and changes
    // nothing. Otherwise slots 1..21 of the list are replaced by the file's; unless forImport,
    // the file's current data is recalled and the memory counts as unchanged. A scene that is
    // damaged or that the server would refuse is left empty, a name too long is cut, a record
    // of no slot 1..20 is skipped, a record replaced by a later one of its slot is dropped, and
    // one warning over parent names each with the reason.
    bool readSceneFile(QWidget* parent, const QString& path, bool forImport);
    // readSceneFile in two steps, with nothing between them that could change the outcome. The
    // first reads and checks the file, changing nothing: the content it would put in place (its
    // damaged scenes emptied and noted), or nothing and why the file is refused.
    std::optional<SceneFileContent> checkSceneFile(
        const QString& path, bool forImport, SceneFileRefusal* refusal) const;
    // The second puts checkSceneFile's content of path in place.
    void takeSceneFile(QWidget* parent, const QString& path, SceneFileContent content, bool forImport);
    // The box of a refused scene file: "Invalid file.", the refusal's line naming it, and that
    // nothing was loaded (or imported); the same on stderr.
    static void showRefusal(
        QWidget* parent, const QString& path, const SceneFileRefusal& refusal, bool forImport);
    // A file that could not be read for why.
    static SceneFileRefusal unreadable(const QString& why);
    // The save dialog, then saveSceneFile; false when cancelled or not saved. The dialog
    // proposes suggestedName in the working folder, else the last file (lastFilePath), else
    // "Untitled.QB318" in the working folder. The last file's proposal left as it was is that
    // file, its name's bytes and ending as they are. Any other answer gets ".QB318" (one such
    // ending of any letter case taken off first) and names a file as fileFromDialogAnswer finds
    // it: the proposal when left as it was, whatever bytes its name has; an answer that names
    // no file or several is refused in a warning box and the dialog shows again. An existing
    // file is replaced only after a yes to the overwrite question, which names it; after a no
    // the dialog shows again.
    bool writeSceneFile(QWidget* parent, const QString& suggestedName);
    // Writes slots 1..20 and the current state to path (its name as encodeFileName gives it),
    // replacing the file only once all of it is written (replaceFile): on any failure a
    // warning box naming the file, with the reason and that the file was not changed, and the
    // old file and the modified state stay. A file the process may not write, or something
    // other than a regular file at path, is never replaced.
    bool saveSceneFile(QWidget* parent, const QString& path);
    // The scene memory's part of the settings file's "Dev".
    void writeSettings(QXmlStreamWriter& writer);
    // Reads "Dev" (the reader on its start element) and applies it: records replace their
    // slots, the current data is recalled. false, with nothing applied and the reason in
    // *why, when "Dev" is refused. A scene that is damaged or that the server would refuse is
    // left empty, a name too long is cut, a record of no slot 1..20 is skipped, a record
    // replaced by a later one of its slot is dropped, and a current scene number outside 0..20
    // or current data that is damaged or that the server would refuse is not read: true, with
    // *why naming each for the user (empty when everything was taken as it stood).
    bool readSettings(QXmlStreamReader& reader, QString* why = nullptr);
    // The folder of the file dialogs: the remembered "WorkingFolder" when it exists, else the
    // user's documents folder. A folder's name of any bytes is kept as it is (decodeFileName's
    // form), in the settings too.
    QString workingFolder() const;
    // Remembers the folder of path (a file in it) when it exists.
    void rememberWorkingFolder(const QString& path);

Q_SIGNALS:
    // A scene has just been loaded into the memory server (direct).
    void sceneRecall();
    // A store, an import or a rename has changed the slots.
    void scenesStored();

private:
    bool isSlot(int slot) const { return slot >= 0 && slot < int(slots_.size()); }
    std::vector<SceneRecord>& list(bool importSource) { return importSource ? importSource_ : slots_; }
    const std::vector<SceneRecord>& list(bool importSource) const
    {
        return importSource ? importSource_ : slots_;
    }
    // The device's current state as written to files; nullopt when the memory cannot be read.
    std::optional<SceneRecord> currentData() const;

    SetupData* setupData_;
    IMuteSolo* muteSolo_;
    IQBMemAPI* api_ = nullptr;
    IModelService* model_ = nullptr;
    std::vector<SceneRecord> slots_;
    std::vector<SceneRecord> importSource_;
    std::array<std::optional<SceneRecord>, kSceneSlotCount> importSelection_;
    int currentScene_ = 1;
    bool importMode_ = false;
    bool modified_ = false;
    int pendingRecall_ = -1;
    QString lastFilePath_;
    ViewSettings viewSettings_;
    MySettings settings_;
};

} // namespace qb::app
