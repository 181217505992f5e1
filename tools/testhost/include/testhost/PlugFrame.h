#pragma once
// The host's frame around an editor view: records the sizes the view asks for, resizes the
// host window to them and answers the view with onSize, and offers the host's run loop to the
// plug-in, as Linux hosts do. [main-thread]

#include <vector>

#include "sdk/vst/IPlugView.h"
#include "testhost/HostObject.h"
#include "testhost/RunLoop.h"

namespace qb::testhost {

class X11HostWindow;

class PlugFrame : public HostObject<Kolvarden::IPlugFrame> {
public:
    // Both outlive the frame; the window may be null.
    PlugFrame(RunLoop& loop, X11HostWindow* window);

    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;
    Kolvarden::tresult resizeView(Kolvarden::IPlugView* view, Kolvarden::ViewRect* newSize) override;

    const std::vector<Kolvarden::ViewRect>& resizes() const { return resizes_; }
    // Answer IRunLoop (true) or not.
    void setOffersRunLoop(bool offer) { offersRunLoop_ = offer; }

private:
    RunLoop& loop_;
    X11HostWindow* window_;
    bool offersRunLoop_ = true;
    std::vector<Kolvarden::ViewRect> resizes_;
};

} // namespace qb::testhost
