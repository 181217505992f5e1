#include "testhost/EditorSession.h"

#include <algorithm>

#include "testhost/HostObject.h"

namespace qb::testhost {

using namespace Kolvarden;

namespace {
// Keys reach the view this soon after the window got them.
constexpr uint64 kKeyPollMs = 10;
} // namespace

// The loop's timer that hands the window's keys on; it outlives the session while a tick of
// the loop still holds it, and then does nothing.
class EditorSession::KeyTimer : public HostObject<ITimerHandler> {
public:
    explicit KeyTimer(EditorSession* session)
        : session_(session)
    {
    }
    void onTimer() override
    {
        if (session_)
            session_->forwardKeys();
    }
    void detach() { session_ = nullptr; }

private:
    EditorSession* session_;
};

EditorSession::EditorSession(RunLoop& loop)
    : loop_(loop)
{
}

std::unique_ptr<EditorSession> EditorSession::open(
    Vst::IEditController* controller, RunLoop& loop, std::string& error)
{
    if (!controller) {
        error = "no edit controller";
        return nullptr;
    }
    auto view = IPtr<IPlugView>::adopt(controller->createView("editor"));
    if (!view) {
        error = "the controller made no \"editor\" view";
        return nullptr;
    }
    return openView(view, loop, error);
}

std::unique_ptr<EditorSession> EditorSession::openView(IPlugView* view, RunLoop& loop, std::string& error)
{
    if (!view) {
        error = "no view";
        return nullptr;
    }
    std::unique_ptr<EditorSession> s(new EditorSession(loop));
    s->view_ = view;
    if (s->view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        error = "the editor view does not take an X11 window";
        return nullptr;
    }
    ViewRect rect;
    s->view_->getSize(&rect);
    s->window_ = X11HostWindow::create(std::max(rect.getWidth(), 1), std::max(rect.getHeight(), 1), error);
    if (!s->window_)
        return nullptr;
    s->plugFrame_ = make<PlugFrame>(loop, s->window_.get());
    s->view_->setFrame(s->plugFrame_.get());
    const tresult r = s->attach();
    if (r != kResultOk) {
        error = "the editor view refused the host window (" + std::to_string(r) + ")";
        return nullptr;
    }
    s->keyTimer_ = make<KeyTimer>(s.get());
    loop.registerTimer(s->keyTimer_.get(), kKeyPollMs);
    return s;
}

EditorSession::~EditorSession()
{
    if (keyTimer_) {
        keyTimer_->detach();
        loop_.unregisterTimer(keyTimer_.get());
    }
    if (!view_)
        return;
    remove();
    view_->setFrame(nullptr);
    view_ = nullptr;
}

tresult EditorSession::attach()
{
    const tresult r = view_->attached(window_->parentHandle(), kPlatformTypeX11EmbedWindowID);
    attached_ = r == kResultOk;
    if (attached_)
        window_->sync();
    return r;
}

tresult EditorSession::remove()
{
    if (!attached_)
        return kResultFalse;
    attached_ = false;
    return view_->removed();
}

void EditorSession::forwardKeys()
{
    for (const HostKey& key : window_->takeKeys()) {
        windowKeys_.push_back(key);
        if (!forwardsKeys_ || !attached_)
            continue;
        if (key.down)
            view_->onKeyDown(key.character, key.virtualKey, key.modifiers);
        else
            view_->onKeyUp(key.character, key.virtualKey, key.modifiers);
    }
}

bool EditorSession::pumpUntil(const std::function<bool()>& until, int timeoutMs)
{
    // The answer is the look that ended the pumping: a second look may meet a state that has
    // moved on since (a window between two paints), and a wait that ended because the condition
    // held must not read as one that ran out of time.
    bool held = until();
    if (!held)
        loop_.pumpFor(std::uint64_t(timeoutMs), [&] { return held = until(); });
    return held || until();
}

bool EditorSession::settle(const std::function<bool()>& first, int timeoutMs)
{
    // The round trip puts the server's events for the editor on its connection before the
    // loop looks; the loop dispatches at least once before it counts as quiet.
    window_->sync();
    int checks = 0;
    return pumpUntil([&] { return ++checks > 2 && (!first || first()) && loop_.quiet(); }, timeoutMs);
}

ViewRect EditorSession::size() const
{
    ViewRect r;
    view_->getSize(&r);
    return r;
}

void EditorSession::click(int x, int y)
{
    window_->movePointer(x, y);
    window_->pressButton(1);
    window_->releaseButton(1);
}

void EditorSession::drag(int fromX, int fromY, int toX, int toY)
{
    window_->movePointer(fromX, fromY);
    window_->pressButton(1);
    window_->movePointer((fromX + toX) / 2, (fromY + toY) / 2);
    window_->movePointer(toX, toY);
    window_->releaseButton(1);
}

} // namespace qb::testhost
