#pragma once
// How a toolkit frame reaches the editor that owns it. [main-thread]

#include "sdk/base/Types.h"

namespace Kolvarden {

class CFrame;

class VSTGUIEditorInterface {
public:
    // Called by the frame's editorIdle.
    virtual void onIdle() { }
    virtual int32 getKnobMode() const { return 0; }
    virtual void beginEdit(int32 tag) { (void)tag; }
    virtual void endEdit(int32 tag) { (void)tag; }
    virtual ~VSTGUIEditorInterface() = default;

    CFrame* getFrame() const { return frame; }

protected:
    CFrame* frame = nullptr; // null while closed; not owned
};

} // namespace Kolvarden
