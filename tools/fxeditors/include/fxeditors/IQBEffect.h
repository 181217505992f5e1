#pragma once
// The interfaces of an effect-editor plug-in, a Qt plug-in in the application's "fx" folder.
// Its root object (QPluginLoader::instance) offers them through qt_metacast under the ids
// below. Plain abstract classes, called on the GUI thread only; nothing throws across them.
// Every window that loads the same library gets the same root object: createEditor makes one
// editor per call, and the setters act on the editor made last.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QtPlugin>

#include <cstdint>

#include "memapi/IQBMemAPI.h"

class QWidget;

namespace Kolvarden::Vst {
class IComponent;
}

// A class id in the byte order of the preset files' class-id text.
struct QBClassId {
    uint8_t bytes[16];
};

class IQBEffect {
public:
    virtual ~IQBEffect() = default;
    // Not used by the console; keeps the operations in their order.
    virtual int reserved0() = 0;
    // A new editor, a child of parent, or null when the plug-in refuses (the console asks
    // twice, then tries the next file). productId: the device's USB product id.
    virtual QWidget* createEditor(QWidget* parent, int productId) = 0;
    // The editor reads and writes the effect's device parameters through api; the plug-in
    // takes its own reference. Null detaches it.
    virtual void setMemoryApi(IQBMemAPI* api) = 0;
    // The DSP unit whose parameters the editor shows: the channel of the effect parameters.
    virtual void setUnit(int unit) = 0;
    virtual QSize editorSize() = 0;
    // The channel shown is half of a stereo pair.
    virtual void setLinked(bool linked) = 0;
    // The object whose getState/setState a preset file stores; owned by the plug-in. Asked
    // for IEditController it answers the effect's controller, whose state a preset file also
    // stores (none before an editor exists).
    virtual Kolvarden::Vst::IComponent* component() = 0;
    // The id written into saved presets.
    virtual QBClassId classId() = 0;
    // Every id whose presets the editor accepts, in order of preference.
    virtual void presetClassIds(QList<QBClassId>& ids) = 0;
    virtual void setSampleRate(int hz) = 0;
};

class IQBEffectChFx {
public:
    virtual ~IQBEffectChFx() = default;
    virtual int effectType() = 0; // 0 channel strip, 1 amp
};

class IQBEffectLumQ {
public:
    virtual ~IQBEffectLumQ() = default;
    virtual int effectType() = 0; // reverb type: 0 hall, 1 room, 2 plate
};

class IQBEffectChGtrFx {
public:
    virtual ~IQBEffectChGtrFx() = default;
    virtual int effectType() = 0; // amp model: 0 clean, 1 crunch, 2 lead, 3 drive
};

// Presets saved by the earlier editors of this folder, whose files hold only a component
// chunk with the device values of the editor's own parameter list. Today's files also carry
// the controller chunk of the effect, so a file without one is of that earlier kind.
class IQBEffectEarlierPresets {
public:
    virtual ~IQBEffectEarlierPresets() = default;
    // Applies a component chunk of the earlier layout to the device through the editor made
    // last: true when it was of that layout (its length, its tag, and only values those editors
    // wrote) and every value reached the server; false, with nothing written, for any other
    // chunk.
    virtual bool loadEarlierState(const QByteArray& chunk) = 0;
};

// Why the last createEditor answered null, for the window to say so.
class IQBEffectEditorFailure {
public:
    virtual ~IQBEffectEditorFailure() = default;
    // The system's error number (ENOMEM: memory for the editor could not be had), or 0 when the
    // plug-in refused for no reason of the system's, or the last call made an editor.
    virtual int editorFailure() = 0;
};

#define IQBEffect_iid "IQBEffect/1.0"
#define IQBEffectChFx_iid "IQBEffectChFx/1.0"
#define IQBEffectLumQ_iid "IQBEffectLumQ/1.0"
#define IQBEffectChGtrFx_iid "IQBEffectChGtrFx/1.0"
#define IQBEffectEarlierPresets_iid "IQBEffectEarlierPresets/1.0"
#define IQBEffectEditorFailure_iid "IQBEffectEditorFailure/1.0"

Q_DECLARE_INTERFACE(IQBEffect, IQBEffect_iid)
Q_DECLARE_INTERFACE(IQBEffectChFx, IQBEffectChFx_iid)
Q_DECLARE_INTERFACE(IQBEffectLumQ, IQBEffectLumQ_iid)
Q_DECLARE_INTERFACE(IQBEffectChGtrFx, IQBEffectChGtrFx_iid)
Q_DECLARE_INTERFACE(IQBEffectEarlierPresets, IQBEffectEarlierPresets_iid)
Q_DECLARE_INTERFACE(IQBEffectEditorFailure, IQBEffectEditorFailure_iid)
