#pragma once
// The link of an editor to the outside: the effect's controller, the host and the platform.
// The editor view adapter implements it; tests use a recording host link. [main-thread]

#include <cstdint>

class OBitmapImp;
class OEventImp;
class OMatrixMenuImp;
class OTextEditImp;
class OTooltipImp;

class OEditorWrapper {
public:
    virtual ~OEditorWrapper() = default;
    // A request of the effect's own; false when nobody takes it.
    virtual bool editorRequest(int32_t kind, void* data) = 0;
    // Writes the effect property kind into out (2 parameter storage pointer, 3 meter buffer
    // pointer, 5 sample rate double, 6 block size int32, 9 bypass bool, 10 meter offset
    // int32); false for a property it does not answer (out is then left alone).
    virtual bool getProperty(int32_t kind, void* out) = 0;
    // Writes parameter index with a normalized value (an edit of the user's).
    virtual void editParameter(int32_t index, float value) = 0;
    // Reports storage values that differ from the host's as edits; -1: every parameter.
    virtual void commitParameter(int32_t index) = 0;
    // The editor has a new size; the window follows.
    virtual void resizeEditor(int32_t width, int32_t height) = 0;
    // The image of a "PNG" resource of the module; the caller owns it. An image that does not
    // load has width and height 0.
    virtual OBitmapImp* createBitmapImp(const char* name) = 0;
    // A tip window over the editor window, or null when there is none; the caller owns it.
    virtual OTooltipImp* createTooltipImp() = 0;
    // The platform halves of a text edit's field and of a menu's popup, drawn over the
    // editor window; the caller owns them. Null when the window has none (the text edit then
    // only drags, the menu has no items).
    virtual OTextEditImp* createTextEditImp() { return nullptr; }
    virtual OMatrixMenuImp* createMatrixMenuImp() { return nullptr; }
    // The window's input state outside an input callback (the editor ends a drag with it when
    // it closes mid-drag); the caller owns it. Null when there is none.
    virtual OEventImp* createEventImp() { return nullptr; }
};
