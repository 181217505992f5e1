#pragma once
// An editor view of a controller opened as hosts on Linux open it: the "editor" view, embedded
// as "X11EmbedWindowID" in a top-level window of the host on $DISPLAY, with a plug frame that
// offers the host's run loop. The host pumps its loop to let the editor draw and take input;
// the keys its window gets go to the attached view (onKeyDown, onKeyUp) on a timer of the
// loop, as a host passes on the keys of the window that has the focus. Teardown removes the
// view (when attached), drops the plug frame and releases the view. [main-thread]

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/base/IPtr.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/IPlugView.h"
#include "testhost/PlugFrame.h"
#include "testhost/RunLoop.h"
#include "testhost/X11HostWindow.h"

namespace qb::testhost {

class EditorSession {
public:
    // Creates the view and the host window (of the view's size, at least 1 x 1) and attaches
    // the view. Null with a reason when any step fails.
    static std::unique_ptr<EditorSession> open(
        Kolvarden::Vst::IEditController* controller, RunLoop& loop, std::string& error);
    // The same for a view made another way (a reference is added).
    static std::unique_ptr<EditorSession> openView(
        Kolvarden::IPlugView* view, RunLoop& loop, std::string& error);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    Kolvarden::IPlugView* view() const { return view_.get(); }
    PlugFrame& plugFrame() const { return *plugFrame_; }
    X11HostWindow& window() const { return *window_; }
    bool attached() const { return attached_; }

    // attached() with the host window; the view's answer.
    Kolvarden::tresult attach();
    Kolvarden::tresult remove();
    // Whether the window's keys go to the view (on by default); a host may keep them.
    void setForwardsKeys(bool forward) { forwardsKeys_ = forward; }
    // The keys the window got so far, handed to the view or kept, in order.
    const std::vector<HostKey>& windowKeys() const { return windowKeys_; }
    // Pumps the run loop until `until` holds (true) or timeoutMs passes.
    bool pumpUntil(const std::function<bool()>& until, int timeoutMs = 10000);
    // Pumps the run loop until `first` holds and then until the editor has drawn all it was
    // asked to: every event the X server had sent it when called is read and every pending
    // paint done (the loop's descriptors are quiet). False after timeoutMs.
    bool settle(const std::function<bool()>& first = {}, int timeoutMs = 10000);
    // The view's size as it reports it.
    Kolvarden::ViewRect size() const;
    // The host window's pixels now, the editor's included.
    qb::draw::Image screenshot() const { return window_->screenshot(); }

    // Pointer input at editor coordinates; the server keeps it in order, and the editor sees
    // it when the loop is next pumped.
    void click(int x, int y);
    void drag(int fromX, int fromY, int toX, int toY);

private:
    class KeyTimer;
    explicit EditorSession(RunLoop& loop);
    void forwardKeys();
    RunLoop& loop_;
    Kolvarden::IPtr<Kolvarden::IPlugView> view_;
    std::unique_ptr<X11HostWindow> window_;
    Kolvarden::IPtr<PlugFrame> plugFrame_;
    bool attached_ = false;
    bool forwardsKeys_ = true;
    std::vector<HostKey> windowKeys_;
    Kolvarden::IPtr<KeyTimer> keyTimer_;
};

} // namespace qb::testhost
