// A view embedded by the test host as a DAW embeds one, under a private X server: the keys the
// host's window gets (typed by xdotool, a program of its own as a person's keyboard) reach the
// view as presses and releases in the host's key codes (a release as its press, though a
// modifier went first), unless the host keeps them; a skin
// window titles the view's window as the extension asks and removes and releases the view when
// it closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testhost/EditorSession.h"
#include "testhost/HostObject.h"
#include "testhost/SkinService.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/XvfbServer.h"

namespace qb::test {
namespace {

using namespace Kolvarden;
using namespace qb::testhost;

// A view that records what the host calls.
class RecordingView : public HostObject<IPlugView> {
public:
    // The view says yes to whatever platform type the host asks about, so opening it cannot fail
    // on that question.
    tresult isPlatformTypeSupported(FIDString) override { return kResultTrue; }
    tresult attached(void*, FIDString) override
    {
        // Attaches and removals are counted rather than kept as flags, so a second call would show
        // up as 2 in the tests that expect exactly 1.
        ++attaches;
        return kResultOk;
    }
    tresult removed() override
    {
        ++removals;
        return kResultOk;
    }
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) override
    {
        // The host passes no press or release flag; the last field is filled in from which of the
        // two callbacks ran.
        keys.push_back({ key, keyCode, modifiers, true });
        return kResultOk;
    }
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) override
    {
        keys.push_back({ key, keyCode, modifiers, false });
        return kResultOk;
    }
    tresult getSize(ViewRect* size) override
    {
        *size = { 0, 0, 200, 100 };
        return kResultOk;
    }
    tresult onSize(ViewRect*) override { return kResultOk; }
    tresult onFocus(TBool) override { return kResultFalse; }
    tresult setFrame(IPlugFrame*) override { return kResultOk; }
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultFalse; }

    // Entries stand in call order, presses and releases mixed, so one plain key stroke adds two of
    // them.
    std::vector<HostKey> keys;
    int attaches = 0;
    int removals = 0;
};

// Members are destroyed in reverse order of declaration, so the session goes first, while the
// view, the run loop, the DISPLAY setting and the X server it was opened with still exist. Keep
// session_ last and xvfb_ first.
class EmbeddedViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        // DISPLAY must name the private server before the session opens its window.
        display_.set("DISPLAY", xvfb_.display());
        std::string error;
        session_ = EditorSession::openView(view_.get(), *loop_, error);
        ASSERT_TRUE(session_) << error;
    }
    // xdotool with the host's window in place of HOST.
    std::string xdotool(std::vector<std::string> args)
    {
        // Only an argument that is exactly HOST is replaced, by the window's id in decimal.
        for (std::string& a : args)
            if (a == "HOST")
                a = std::to_string(session_->window().id());
        args.insert(args.begin(), { "env", xvfb_.displayVariable(), "xdotool" });
        // Starting at -1 means a status that is never filled in cannot pass for success.
        int status = -1;
        const std::string out = runProgram(args, status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // Pumps the session until the view has at least count entries. More may have come by then, so
    // tests compare the whole list afterwards.
    bool keysCome(size_t count)
    {
        return session_->pumpUntil([&] { return view_->keys.size() >= count; }, 20000);
    }

    XvfbServer xvfb_;
    ScopedEnv display_;
    SteadyClock clock_;
    IPtr<RunLoop> loop_ = make<RunLoop>(clock_);
    IPtr<RecordingView> view_ = make<RecordingView>();
    std::unique_ptr<EditorSession> session_;
};

struct KeyCase {
    const char* name;
    const char* key; // as xdotool names it
    // The fields are character, key code, modifiers and down, the order RecordingView records them
    // in.
    HostKey pressed;
};

class KeyForwardTest : public EmbeddedViewTest, public testing::WithParamInterface<KeyCase> { };

TEST_P(KeyForwardTest, APressAndItsReleaseReachTheViewInTheHostsCodes)
{
    const KeyCase& c = GetParam();
    // The window must have the focus before the key is sent, or the key would go elsewhere; --sync
    // makes xdotool wait for that.
    xdotool({ "windowfocus", "--sync", "HOST", "key", c.key });
    ASSERT_TRUE(keysCome(2));
    // The release must carry the same character and modifiers as the press: shift+a expects 'A'
    // with modifiers 1 twice, differing in down alone. An entry for the Shift key itself would
    // break the comparison.
    HostKey released = c.pressed;
    released.down = false;
    EXPECT_EQ(view_->keys, (std::vector<HostKey> { c.pressed, released }));
}

// Character keys have a character and key code 0, named keys the reverse. Return (4) and the
// keypad's Enter (19) must stay apart, and ctrl+z keeps its plain 'z' with modifiers 4.
INSTANTIATE_TEST_SUITE_P(Keys, KeyForwardTest,
    testing::Values(KeyCase { "Letter", "a", { u'a', 0, 0, true } },
        KeyCase { "ShiftedLetter", "shift+a", { u'A', 0, 1, true } },
        KeyCase { "ControlLetter", "ctrl+z", { u'z', 0, 4, true } },
        KeyCase { "Digit", "5", { u'5', 0, 0, true } }, KeyCase { "Return", "Return", { 0, 4, 0, true } },
        KeyCase { "Escape", "Escape", { 0, 6, 0, true } }, KeyCase { "PageUp", "Prior", { 0, 15, 0, true } },
        KeyCase { "PageDown", "Next", { 0, 16, 0, true } }, KeyCase { "Left", "Left", { 0, 11, 0, true } },
        KeyCase { "Down", "Down", { 0, 14, 0, true } },
        KeyCase { "PadEnter", "KP_Enter", { 0, 19, 0, true } }),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(EmbeddedViewTest, KeysComeToTheViewInTheOrderTyped)
{
    xdotool({ "windowfocus", "--sync", "HOST", "type", "1.5k" });
    xdotool({ "key", "Return" });
    // Four typed characters and Return are five strokes, each a press and a release, hence 10
    // entries.
    ASSERT_TRUE(keysCome(10));
    std::u16string pressed;
    // Only presses are spelled out; a key without a character, here Return, becomes '#'.
    for (const HostKey& k : view_->keys)
        if (k.down)
            pressed += k.character != 0 ? k.character : u'#';
    EXPECT_EQ(pressed, u"1.5k#");
    EXPECT_EQ(session_->windowKeys(), view_->keys);
}

TEST_F(EmbeddedViewTest, AHostThatKeepsItsKeysHandsTheViewNone)
{
    session_->setForwardsKeys(false);
    xdotool({ "windowfocus", "--sync", "HOST", "key", "a" });
    // The window records its keys even when it forwards none. Waiting on that list shows the
    // stroke has arrived before the view's list is checked for being empty.
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->windowKeys().size() == 2; }, 20000));
    EXPECT_TRUE(view_->keys.empty());
    session_->setForwardsKeys(true);
    xdotool({ "key", "b" });
    ASSERT_TRUE(keysCome(2));
    // The first entry is 'b', so the 'a' held back earlier is not delivered late.
    EXPECT_EQ(view_->keys.front().character, u'b');
}

TEST_F(EmbeddedViewTest, TheSkinWindowTitlesTheViewAndTakesItAwayWhenItCloses)
{
    int closedCalls = 0;
    auto window = make<SkinWindow>(
        std::make_shared<CallLog>(), "Effect", nullptr, [&](SkinWindow*) { ++closedCalls; });
    // The title is set before there is a view, so embedding has to apply it; the second setTitle
    // covers a view already embedded.
    window->setTitle("Channel Strip 1");
    window->embed(std::move(session_));
    ASSERT_NE(window->embedded(), nullptr);
    EXPECT_EQ(window->embedded()->window().title(), "Channel Strip 1");
    window->setTitle("Channel Strip 2");
    const std::string id = std::to_string(window->embedded()->window().id());
    int status = -1;
    // The session has moved into the skin window, so the fixture's xdotool helper, which reads
    // session_, can no longer be used here.
    EXPECT_EQ(runProgram({ "env", xvfb_.displayVariable(), "xdotool", "getwindowname", id }, status),
        "Channel Strip 2\n");
    // The count is taken while embedded, so the check after closing needs only the difference of
    // one.
    const uint32 held = view_->refCount();
    window->close();
    EXPECT_EQ(window->embedded(), nullptr);
    EXPECT_EQ(view_->removals, 1);
    EXPECT_EQ(view_->refCount(), held - 1) << "the host let go of the view";
    EXPECT_EQ(closedCalls, 1);
    // A view handed to a closed window goes at once.
    auto view = make<RecordingView>();
    std::string error;
    // Opening the session attaches the view once; the closed window must then remove it and drop
    // the host's references, leaving only the test's own.
    window->embed(EditorSession::openView(view.get(), *loop_, error));
    EXPECT_EQ(window->embedded(), nullptr);
    EXPECT_EQ(view->attaches, 1);
    EXPECT_EQ(view->removals, 1);
    EXPECT_EQ(view->refCount(), 1u);
}

} // namespace
} // namespace qb::test
