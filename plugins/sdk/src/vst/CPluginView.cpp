/*
 * Supplies an editor view's default answers to the host, keeping its size, parent window and
 * frame, and declining key, wheel, focus and resize calls.
 */
#include "sdk/vst/CPluginView.h"

namespace Kolvarden {

CPluginView::CPluginView(const ViewRect* size)
{
    if (size)
        rect_ = *size;
}

tresult CPluginView::queryInterface(const TUID iid, void** obj)
{
    // A null obj skips the query and is left to FObject.
    if (obj && queryAs<IPlugView>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult CPluginView::isPlatformTypeSupported(FIDString)
{
    return kNotImplemented;
}

tresult CPluginView::attached(void* parent, FIDString)
{
    // Stored before the hook runs, so onAttached can already read systemWindow_.
    systemWindow_ = parent;
    onAttached(parent);
    return kResultOk;
}

tresult CPluginView::removed()
{
    // By the time onRemoved runs, systemWindow_ is null.
    systemWindow_ = nullptr;
    onRemoved();
    return kResultOk;
}

tresult CPluginView::onWheel(float)
{
    return kResultFalse;
}

tresult CPluginView::onKeyDown(char16, int16, int16)
{
    return kResultFalse;
}

tresult CPluginView::onKeyUp(char16, int16, int16)
{
    return kResultFalse;
}

tresult CPluginView::getSize(ViewRect* size)
{
    if (!size)
        return kInvalidArgument;
    *size = rect_;
    return kResultOk;
}

tresult CPluginView::onSize(ViewRect* newSize)
{
    // A null size keeps the last rectangle, which getSize goes on reporting.
    if (newSize)
        rect_ = *newSize;
    return kResultOk;
}

tresult CPluginView::onFocus(TBool)
{
    return kResultFalse;
}

tresult CPluginView::setFrame(IPlugFrame* frame)
{
    plugFrame_ = frame;
    return kResultOk;
}

tresult CPluginView::canResize()
{
    return kResultFalse;
}

tresult CPluginView::checkSizeConstraint(ViewRect*)
{
    return kResultFalse;
}

} // namespace Kolvarden
