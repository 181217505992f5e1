#pragma once
// The plug-in side of an editor view: its size, the host window while attached and the host's
// plug frame. Answers the host's calls neutrally; subclasses do the work. [main-thread]

#include "sdk/base/FObject.h"
#include "sdk/vst/IPlugView.h"

namespace Kolvarden {

class CPluginView : public FObject, public IPlugView {
public:
    // The size given, or an empty rectangle.
    explicit CPluginView(const ViewRect* size = nullptr);
    ~CPluginView() override = default;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }
    QB_FOBJECT_NAME("CPluginView", FObject)

    tresult isPlatformTypeSupported(FIDString type) override;
    // Keeps the parent and calls onAttached; kResultOk.
    tresult attached(void* parent, FIDString type) override;
    tresult removed() override;
    tresult onWheel(float distance) override;
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
    // kInvalidArgument for null.
    tresult getSize(ViewRect* size) override;
    tresult onSize(ViewRect* newSize) override;
    tresult onFocus(TBool state) override;
    tresult setFrame(IPlugFrame* frame) override;
    tresult canResize() override;
    tresult checkSizeConstraint(ViewRect* rect) override;

    virtual void onAttached(void* parent) { (void)parent; }
    virtual void onRemoved() { }

    const ViewRect& getRect() const { return rect_; }
    void setRect(const ViewRect& r) { rect_ = r; }
    void* getSystemWindow() const { return systemWindow_; }
    IPlugFrame* getPlugFrame() const { return plugFrame_; }

protected:
    ViewRect rect_;
    void* systemWindow_ = nullptr;
    IPlugFrame* plugFrame_ = nullptr; // not counted
};

} // namespace Kolvarden
