/*
 * Serves as the frame of a plug-in view: a resize request is recorded, applied to the host window
 * if there is one, and then confirmed to the view through onSize.
 */
#include "testhost/PlugFrame.h"

#include "testhost/X11HostWindow.h"

namespace qb::testhost {

using namespace Kolvarden;

PlugFrame::PlugFrame(RunLoop& loop, X11HostWindow* window)
    : loop_(loop)
    , window_(window)
{
}

tresult PlugFrame::queryInterface(const TUID iid, void** obj)
{
    // With the flag off, the request goes to the base class.
    if (obj && offersRunLoop_ && iidEqual(iid, IRunLoop::iid))
        return loop_.queryInterface(iid, obj);
    return HostObject::queryInterface(iid, obj);
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (!view || !newSize)
        return kInvalidArgument;
    resizes_.push_back(*newSize);
    if (window_)
        window_->resize(newSize->getWidth(), newSize->getHeight());
    return view->onSize(newSize);
}

} // namespace qb::testhost
