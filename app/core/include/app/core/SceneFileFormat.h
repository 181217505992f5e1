// The scene file (".QB318") and the "Dev" part of the settings file "qb318_setting.xml": their
// XML writers, and readers that check everything they take from the file and hand back what
// they read without touching any scene memory (so a refused file changes nothing). Qt Core only.
//
// Scene record element ("Scene", or "CurrentData" for the current state): attributes "No",
// "name", "sz", "cvtSz" and, when not -1, "IO", "ChStripPatch", "ExtFX"; the blob as Base64
// text, then "MuteStatus" ("ChSz", "OutChSz"), "FxInsPosStatus" ("ChSz") and "ChFxTypeStatus"
// ("ChSz") with their bytes as Base64.
#pragma once

#include "app/core/MixLayout.h"
#include "app/core/SceneRecord.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

namespace qb::app {

// A record that was not taken as it stood; each costs that record only.
struct SceneFileNote {
    enum class Kind {
        kEmptied, // damaged: its slot is left empty
        kNameCut, // its name was longer than kMaxSceneNameLength and was cut to that
        kSkipped, // it names no slot 1 to 20 and was not read
        kReplaced, // a later record of the same slot took its place
        kCurrentSceneDropped, // "CurrentScene" is outside 0 to 20: not read
        kCurrentMixDropped, // the settings file's "CurrentData" is damaged: not read
    };
    Kind kind;
    int slot = -1; // kEmptied, kNameCut, kReplaced: the slot, 1 to 20
    QString number; // kSkipped: "No" as written, empty when missing; kCurrentSceneDropped: the number
    QString name; // the record's "name" (kNameCut: as cut; kReplaced: of the record replaced)
    QString why; // kEmptied, kCurrentMixDropped: the damage, for the user ("its data is cut short")
    QString keptName; // kReplaced: the name of the record the slot holds in its place
};

// What a scene file or the settings file's "Dev" holds of the scene memory.
struct SceneFileContent {
    // Records by slot number ("No", 1 to 20); a later record of the same number replaces one
    // before (noted as kReplaced). A damaged record leaves its slot empty (a record without data).
    std::array<std::optional<SceneRecord>, kSceneSlotCount> scenes;
    std::optional<int> currentScene; // "CurrentScene", 0 to 20
    std::optional<SceneRecord> currentData; // "CurrentData": numbered 21, named "Current Scene"
    std::vector<SceneFileNote> notes; // in the file's order
};

// The settings file's view, window and layout settings (missing attributes read as 0).
struct ViewSettings {
    int viewMode = 3;
    int outputChannel = 0; // below kMixCount
    int knobMouseControl = 0;
    int sliderMouseControl = 0;
    int digitalMode = 0;
    int samplingFrequency = 0;
    std::array<QPoint, 5> fxWindowPositions { QPoint(-1, -1), QPoint(-1, -1), QPoint(-1, -1), QPoint(-1, -1),
        QPoint(-1, -1) };
    QPoint lumQWindowPosition { -1, -1 };
};

// The content of "Dev": the scene part and each settings element that was present.
struct DevSettingsContent {
    SceneFileContent scenes;
    std::optional<std::pair<int, int>> view; // "View": mode, outCh (outCh outside the mixes reads 0)
    std::optional<QPoint> lumQ; // "LumQ": x, y
    std::optional<std::pair<int, int>> mouseControl; // "MouseControl": Knob, Slider
    std::optional<std::pair<int, int>> layout; // "Layout": DigitalMode, fs
};

// Scene and settings files larger than this are refused: a full file is about 90 kB, and one of
// twenty-one scenes as large as a device dump takes about 0.5 MiB.
inline constexpr qint64 kMaxSceneFileBytes = 4 << 20;

// All of an open device up to its end; nothing when reading fails or it holds more than
// maxBytes (a path may name a device or a file of any size).
std::optional<QByteArray> readBounded(QIODevice& device, qint64 maxBytes = kMaxSceneFileBytes);

// Reads a whole scene file. With forImport, "CurrentScene" and "CurrentData" are skipped. Refused
// (nullopt, the reason in *why in words for the user): malformed XML anywhere in the document,
// a first element other than "QB318File", and damage in "CurrentData", which is recalled at
// once. A current scene outside 0..20 costs that element only (noted as kCurrentSceneDropped).
// Damage in a "Scene" costs that record only (see SceneFileNote): a record without a slot number
// 1..20 is skipped; a name longer than kMaxSceneNameLength is cut; a blob shorter than "sz", a
// blob size or an array size that is negative or above its limit, mute or array bytes fewer than
// their sizes declare, or a number too large for its field leave the slot empty; a later record
// of a slot replaces the one before (in any "SceneData" of the document).
std::optional<SceneFileContent> parseSceneFile(
    const QByteArray& data, bool forImport, QString* why = nullptr);

// Reads the children of "Dev" (the reader on its start element) up to its end element, with the
// checks of parseSceneFile, except that damage in "CurrentData" costs that element only (noted
// as kCurrentMixDropped): it is not needed to start. nullopt with the reason on a malformed
// element.
std::optional<DevSettingsContent> parseDevSettings(QXmlStreamReader& reader, QString* why = nullptr);

// Moves a reader at the start of a settings document onto the start element of "Dev", the first
// such child of the root "QB318SettingFile". false when either is missing.
bool findSettingsDev(QXmlStreamReader& reader);
// Reads a settings document: findSettingsDev, then parseDevSettings. nullopt when an element
// is missing or "Dev" is refused.
std::optional<DevSettingsContent> parseSettingsFile(const QByteArray& data, QString* why = nullptr);

// Writes one "Scene" element.
void writeSceneRecord(QXmlStreamWriter& writer, const SceneRecord& record);
// Writes "SceneData" with a "Scene" element for each of slots 1 to 20 that holds data
// (records: indexed by slot number).
void writeSceneData(QXmlStreamWriter& writer, std::span<const SceneRecord> records);
// Writes "CurrentScene" with currentScene, then "CurrentData" from the record's blob, mute
// status and arrays ("IO", "ChStripPatch" and "ExtFX" 0).
void writeCurrentData(QXmlStreamWriter& writer, int currentScene, const SceneRecord& current);
// The whole scene file; without current data "CurrentScene" and "CurrentData" are left out.
void writeSceneFile(QXmlStreamWriter& writer, std::span<const SceneRecord> records, int currentScene,
    const SceneRecord* current);
// "View", "LumQ", "MouseControl", "Layout" and FX0 to FX4 of the settings file's "Dev".
void writeViewSettings(QXmlStreamWriter& writer, const ViewSettings& view);
// The settings document: "QB318SettingFile" with "Version" and "Dev" (ID 0), whose content
// writeDev writes.
void writeSettingsFile(QXmlStreamWriter& writer, const std::function<void(QXmlStreamWriter&)>& writeDev);

} // namespace qb::app
