#pragma once
// A plug-in's editor as the host sees it, and the host's frame around it. On Linux the host
// embeds the editor in an X11 window whose id it passes as the parent, and offers its run loop
// through the plug frame.

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

// The platform type of an X11 window id passed as the parent.
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

struct ViewRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;
    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

class IPlugFrame;

class IPlugView : public FUnknown {
public:
    QB_TABLE_IID(IPlugView);
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    // The frame is not reference-counted by the view.
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    // The view asks the host for a new size; the host answers with onSize.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

namespace Vst {

// Asked by the host for the parameter under a point of the editor (a view's extra face).
class IParameterFinder : public FUnknown {
public:
    QB_TABLE_IID(IParameterFinder);
    // kResultTrue with the parameter's id at (x, y) (view coordinates), kResultFalse when
    // there is none.
    virtual tresult findParameter(int32 x, int32 y, uint32& id) = 0;
};

} // namespace Vst

} // namespace Kolvarden
