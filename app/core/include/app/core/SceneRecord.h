// One scene slot of the scene memory: a copy of the memory server's scene blob with the mixer's
// mute status and the insert points and channel-effect types of the input channels, as stored
// by the application or read from a scene or settings file.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb::app {

// Slots: 0 "Initial Data" (the server's image at start-up), 1 to 20 the user's scenes, 21 the
// current state read from a file ("Current Scene").
inline constexpr int kSceneSlotCount = 22;
inline constexpr int kInitialDataSlot = 0;
inline constexpr int kFirstUserSlot = 1;
inline constexpr int kLastUserSlot = 20;
inline constexpr int kCurrentSceneSlot = 21;

// Largest scene blob and largest mute-status or effect array a file may declare; a full scene
// blob is 2888 bytes, the arrays 6 and 4.
inline constexpr qsizetype kMaxSceneBlobBytes = 1 << 20;
inline constexpr qsizetype kMaxStatusBytes = 4096;
// Longest scene name, in UTF-16 units: what the store dialog and the scene list let a user type.
inline constexpr int kMaxSceneNameLength = 16;

struct SceneRecord {
    int number = 0; // slot number, 0 to 21
    QString name = QStringLiteral("---"); // "---" for an empty slot
    QByteArray blob; // the server's scene blob; empty: the slot is empty
    // Carried from file to file unchanged; -1 = none (not written).
    int io = -1;
    int chStripPatch = -1;
    int extFx = -1;
    // Mute status: muteRows channels per output, muteColumns outputs, the bytes output after
    // output (255 = nothing saved). Empty bytes: no mute status, whatever the sizes say.
    int muteRows = 0;
    int muteColumns = 0;
    QByteArray muteStatus;
    // One byte per input channel; empty: none.
    QByteArray insertPoints;
    QByteArray chFxTypes;
    int insertPointCount = 0;
    int chFxTypeCount = 0;

    int size() const { return int(blob.size()); }
    bool hasData() const { return !blob.isEmpty(); }
    // Same name, same blob and same carried values; the arrays are not compared.
    bool sameScene(const SceneRecord& other) const
    {
        return name == other.name && blob == other.blob && io == other.io
            && chStripPatch == other.chStripPatch && extFx == other.extFx;
    }
    bool operator==(const SceneRecord&) const = default;

    static SceneRecord empty(int number)
    {
        SceneRecord record;
        record.number = number;
        return record;
    }
};

} // namespace qb::app
