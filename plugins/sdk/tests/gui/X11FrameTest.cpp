// The frame's X11 window under a private X server: a frame inside a host window shows its
// control's pixels, follows a real click-drag that leaves the window while the press holds the
// pointer, survives its parent being destroyed first, shares one connection between frames,
// and takes drops from another client's XDND drag (copy only, refused when no view takes it).
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "BarControl.h"
#include "DropView.h"
#include "sdk/gui/CDragContainer.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/VSTGUIEditorInterface.h"
#include "sdk/vst/RunLoopRegistry.h"
#include "testhost/RunLoop.h"
#include "testhost/X11HostWindow.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/XvfbServer.h"

namespace Kolvarden {
namespace {

using qb::testhost::X11HostWindow;

// Runs real frames on a private X server and judges them by screenshots, by synthetic pointer
// input and by the edits the recorder logs. The fixture starts the server, points DISPLAY at it,
// offers a run loop to the registry and makes a host window, in that order, because each step
// relies on the one before. X answers arrive later, so tests pump the loop until a condition holds
// instead of checking at once. For drops, a second client on its own thread plays the drag source
// while the test thread pumps the frame's side.
struct Recorder : VSTGUIEditorInterface {
    void beginEdit(int32 tag) override { calls.push_back("begin " + std::to_string(tag)); }
    void endEdit(int32 tag) override { calls.push_back("end " + std::to_string(tag)); }
    std::vector<std::string> calls;
};

// The server is the first member and so the last to be destroyed, after the loop, the host window
// and the DISPLAY setting.
class X11FrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        display_.set("DISPLAY", xvfb_.display());
        loop_ = qb::testhost::make<qb::testhost::RunLoop>(clock_);
        ASSERT_TRUE(RunLoopRegistry::offer(loop_.get(), RunLoopRegistry::kPlugFrame));
        std::string error;
        host_ = X11HostWindow::create(120, 40, error);
        ASSERT_TRUE(host_) << error;
    }
    // Runs also after a SetUp that failed half-way, so each part may be missing. The frame goes
    // first, while its window's parent and the loop that serves its connection still exist.
    void TearDown() override
    {
        if (frame_)
            frame_->release();
        host_.reset();
        if (loop_)
            RunLoopRegistry::withdraw(loop_.get());
    }
    // A frame filling the host window with one bar at half.
    void openFrame()
    {
        frame_ = new CFrame(CRect(0, 0, 120, 40), host_->parentHandle(), &editor_);
        ASSERT_NE(frame_->getWindowHandle(), nullptr);
        bar_ = new BarControl(CRect(10, 10, 110, 30), nullptr, 3);
        bar_->setValue(0.5f);
        frame_->addChild(bar_);
    }
    // Tests the condition before pumping, so one that already holds costs no time, and again
    // afterwards, so the answer tells the state at the end and not whether the time ran out.
    bool pumpUntil(const std::function<bool()>& until, int timeoutMs = 10000)
    {
        if (until())
            return true;
        loop_->pumpFor(std::uint64_t(timeoutMs), until);
        return until();
    }
    uint32 shownAt(int x, int y)
    {
        qb::draw::Image shot = host_->screenshot();
        // 0 stands for no picture and cannot be mistaken for the bar or the track, whose colours
        // are not 0.
        return shot.isNull() ? 0 : shot.pixel(x, y);
    }

    qb::test::XvfbServer xvfb_;
    qb::test::ScopedEnv display_;
    qb::testhost::SteadyClock clock_;
    IPtr<qb::testhost::RunLoop> loop_;
    std::unique_ptr<X11HostWindow> host_;
    Recorder editor_;
    CFrame* frame_ = nullptr;
    BarControl* bar_ = nullptr;
};

TEST_F(X11FrameTest, AFrameInsideItsParentShowsItsControl)
{
    openFrame();
    EXPECT_EQ(host_->childCount(), 1);
    const uint32 bar = BarControl::kBar.argb();
    const uint32 track = BarControl::kTrack.argb();
    // The bar spans x 10 to 110. At 0.5 it is 50 pixels long and ends at x 60, so x 30 shows the
    // bar and x 90 the track.
    ASSERT_TRUE(pumpUntil([&] { return shownAt(30, 20) == bar && shownAt(90, 20) == track; }))
        << std::hex << shownAt(30, 20) << " " << shownAt(90, 20);
    EXPECT_EQ(shownAt(5, 5), 0xFF000000u); // the frame's own background
    // A change shows after the next idle.
    bar_->setValue(0.9f);
    frame_->idle();
    // At 0.9 the bar is 90 pixels long and ends at x 100, which now covers x 90.
    EXPECT_TRUE(pumpUntil([&] { return shownAt(90, 20) == bar; }));
}

TEST_F(X11FrameTest, AClickDragLeavingTheWindowStaysWithThePressedControl)
{
    openFrame();
    ASSERT_TRUE(pumpUntil([&] { return shownAt(30, 20) == BarControl::kBar.argb(); }));
    // With the bar's left edge at 10 and a width of 100, x 20 gives 0.1 and x 60 gives 0.5. x 400
    // would give 3.9 and is clamped to 1.
    host_->movePointer(20, 20);
    host_->pressButton(1);
    host_->movePointer(60, 25);
    host_->movePointer(400, 300); // far outside the host window
    ASSERT_TRUE(pumpUntil([&] { return bar_->getValue() == 1.0f; })) << bar_->getValue();
    host_->releaseButton(1);
    ASSERT_TRUE(pumpUntil([&] { return editor_.calls.size() == 2; }));
    // One press is one edit, however many moves lie in between; 3 is the tag openFrame gave the
    // bar.
    EXPECT_EQ(editor_.calls, (std::vector<std::string> { "begin 3", "end 3" }));
    frame_->idle();
    // x 105 is covered only by a nearly full bar, so this shows that the final value was drawn.
    EXPECT_TRUE(pumpUntil([&] { return shownAt(105, 20) == BarControl::kBar.argb(); }));
    // Released: moves outside reach the control no more.
    const int32 moves = bar_->moves();
    host_->movePointer(30, 20);
    host_->movePointer(500, 20);
    host_->movePointer(31, 20);
    // The condition can't hold, so this simply pumps for 200 ms and gives late pointer events time
    // to arrive.
    pumpUntil([&] { return false; }, 200);
    // The counter goes up for each position tracked during a press, so an equal count means that
    // no later move was taken as part of a drag.
    EXPECT_EQ(bar_->moves(), moves);
}

TEST_F(X11FrameTest, AParentDestroyedFirstLeavesTheFrameClosedAndHarmless)
{
    openFrame();
    ASSERT_TRUE(pumpUntil([&] { return shownAt(30, 20) == BarControl::kBar.argb(); }));
    host_->destroy();
    ASSERT_TRUE(pumpUntil([&] { return !frame_->isOpen(); }));
    EXPECT_EQ(frame_->getParentWindow(), nullptr);
    // From here on the frame has no window. Each of these calls must return without one, and a
    // resize must report that it failed.
    EXPECT_FALSE(frame_->resizeWindow(200, 50));
    bar_->setValue(0.1f);
    frame_->idle();
    frame_->setCursor(9);
    CPoint where;
    frame_->getMouseLocation(where);
    frame_->release();
    // Cleared so that openFrame can store a new frame and TearDown does not release the old one a
    // second time.
    frame_ = nullptr;
    // The module's connection still serves a new frame.
    std::string error;
    host_ = X11HostWindow::create(120, 40, error);
    ASSERT_TRUE(host_) << error;
    openFrame();
    EXPECT_TRUE(pumpUntil([&] { return shownAt(30, 20) == BarControl::kBar.argb(); }));
}

TEST_F(X11FrameTest, FramesShareOneConnectionThatEndsWithTheLast)
{
    EXPECT_EQ(RunLoopRegistry::eventHandlerCount(), 0);
    openFrame();
    // The number is taken from the first frame and not written down, so the test only claims that
    // a second frame adds nothing to it.
    const int32 watched = RunLoopRegistry::eventHandlerCount(); // the connection and its wake-up
    EXPECT_EQ(loop_->eventHandlerCount(), watched);
    std::string error;
    auto second = X11HostWindow::create(50, 50, error);
    ASSERT_TRUE(second) << error;
    CFrame* other = new CFrame(CRect(0, 0, 50, 50), second->parentHandle(), &editor_);
    ASSERT_NE(other->getWindowHandle(), nullptr);
    EXPECT_EQ(RunLoopRegistry::eventHandlerCount(), watched);
    frame_->release();
    frame_ = nullptr;
    // The first frame made the connection, yet its release must not end it while the other frame
    // is open.
    EXPECT_EQ(loop_->eventHandlerCount(), watched);
    other->release();
    EXPECT_EQ(RunLoopRegistry::eventHandlerCount(), 0);
    EXPECT_EQ(loop_->eventHandlerCount(), 0);
}

TEST_F(X11FrameTest, AWindowIdThatIsNoWindowGivesAFrameWithoutOne)
{
    // The number names no window on this server. The frame object is still made and must be
    // released, but it has no window and leaves no event handler behind.
    CFrame* lone = new CFrame(CRect(0, 0, 10, 10), reinterpret_cast<void*>(uintptr_t(0x3FFFFF0)), &editor_);
    EXPECT_EQ(lone->getWindowHandle(), nullptr);
    EXPECT_FALSE(lone->isDropTargetEnabled());
    lone->release();
    EXPECT_EQ(RunLoopRegistry::eventHandlerCount(), 0);
}

// Another client dragging onto a window: it offers its data types, moves over the target with
// the action it asks for, drops, and answers the target's request for the data. Runs on its
// own thread with its own connection.
class XdndSource {
public:
    struct Result {
        bool statusSeen = false;
        bool accepted = false; // the last status said it would take the drop
        bool finished = false;
        bool dropTaken = false;
        std::string requestedType;
    };

    // The thread starts in the constructor's body, when every member it uses has been initialised.
    XdndSource(xcb_window_t target, std::vector<std::string> types, std::string data, std::string action)
        : target_(target)
        , types_(std::move(types))
        , data_(std::move(data))
        , action_(std::move(action))
    {
        thread_ = std::thread([this] { run(); });
    }
    // Waits for the thread, which can take two waits of 10 s when the target doesn't answer.
    ~XdndSource() { thread_.join(); }
    // The thread sets the flag as its last act, after writing the result, so the result may be
    // read once this is true and not before.
    bool done() const { return done_.load(); }
    const Result& result() const { return result_; }

private:
    // Asks the server for the number of a name and waits for the reply. The reply is allocated by
    // xcb and freed here; without one the atom is 0.
    xcb_atom_t atom(const std::string& name)
    {
        xcb_intern_atom_reply_t* r
            = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    void send(const char* type, uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
    {
        xcb_client_message_event_t m {};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = target_;
        m.type = atom(type);
        // The first word names the source window, which is where the target sends its status and
        // finished messages.
        m.data.data32[0] = window_;
        m.data.data32[1] = l1;
        m.data.data32[2] = l2;
        m.data.data32[3] = l3;
        m.data.data32[4] = l4;
        // With an empty event mask the server delivers the event to the client that created the
        // window, here the frame's connection.
        xcb_send_event(c_, 0, target_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
    }
    // Handles events until `stop` holds or 10 s pass.
    bool serveUntil(const std::function<bool()>& stop)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop()) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (!e) {
                // The deadline is looked at only when no event is waiting, so events already
                // received are still handled after it.
                if (std::chrono::steady_clock::now() > deadline)
                    return false;
                // Waits at most 10 ms for data, so that the deadline is checked again even when
                // the connection stays quiet.
                pollfd fd { xcb_get_file_descriptor(c_), POLLIN, 0 };
                ::poll(&fd, 1, 10);
                continue;
            }
            handle(e);
            std::free(e);
        }
        return true;
    }
    void handle(xcb_generic_event_t* e)
    {
        // The top bit marks events sent by another client, as the target's messages are; it has to
        // be masked off before the type is compared.
        const int type = e->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            xcb_get_atom_name_reply_t* name
                = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, r->target), nullptr);
            if (name) {
                result_.requestedType.assign(
                    xcb_get_atom_name_name(name), size_t(xcb_get_atom_name_name_length(name)));
                std::free(name);
            }
            // The data is stored in the requestor's property before the notify goes out, since the
            // notify tells the requestor that it can read it there.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r->requestor, r->property, r->target, 8,
                uint32_t(data_.size()), data_.data());
            xcb_selection_notify_event_t n {};
            n.response_type = XCB_SELECTION_NOTIFY;
            n.time = r->time;
            n.requestor = r->requestor;
            n.selection = r->selection;
            n.target = r->target;
            n.property = r->property;
            xcb_send_event(c_, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
            xcb_flush(c_);
        } else if (type == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            if (m->type == atom("XdndStatus")) {
                result_.statusSeen = true;
                // Bit 0 of the second word is the target's yes or no.
                result_.accepted = (m->data.data32[1] & 1) != 0;
            } else if (m->type == atom("XdndFinished")) {
                result_.finished = true;
                result_.dropTaken = (m->data.data32[1] & 1) != 0;
            }
        }
    }
    void run()
    {
        // A null display name makes xcb read DISPLAY, which the fixture has set to the private
        // server.
        c_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        // An invisible window, needed only to own the selection and to receive the target's
        // answers.
        xcb_create_window(c_, 0, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        // Ownership is taken before the drag is announced, because the target's request for the
        // data goes to the selection's owner.
        xcb_set_selection_owner(c_, window_, atom("XdndSelection"), XCB_CURRENT_TIME);
        // The enter message has room for three types; unused places stay 0.
        uint32_t offered[3] = { 0, 0, 0 };
        for (size_t i = 0; i < types_.size() && i < 3; ++i)
            offered[i] = atom(types_[i]);
        // The top byte carries the protocol version, 5. The low bit stays clear, which says that
        // there are no types beyond these three.
        send("XdndEnter", 5u << 24, offered[0], offered[1], offered[2]);
        send("XdndPosition", 0, (10u << 16) | 10u, XCB_CURRENT_TIME, atom(action_));
        if (serveUntil([&] { return result_.statusSeen; })) {
            // The drop is sent even when the status refused it, so that the refusing row also
            // shows that the target finishes the exchange.
            send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
            serveUntil([&] { return result_.finished; });
        }
        xcb_disconnect(c_);
        done_ = true;
    }

    xcb_window_t target_;
    std::vector<std::string> types_;
    std::string data_;
    std::string action_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    Result result_;
    std::atomic<bool> done_ { false };
    std::thread thread_;
};

// What the source offers and the view does, then what must come of it: accepted is the answer to
// the move, taken the answer after the drop. They differ when the target would take a copy but no
// view wants the data.
struct DropRow {
    const char* name;
    std::vector<std::string> types;
    std::string data;
    const char* action;
    bool viewTakes;
    bool accepted;
    bool taken;
    std::vector<std::string> items;
};

class XdndDrops : public X11FrameTest, public testing::WithParamInterface<DropRow> { };

TEST_P(XdndDrops, OnlyACopyThatAViewTakesIsAccepted)
{
    const DropRow& r = GetParam();
    frame_ = new CFrame(CRect(0, 0, 120, 40), host_->parentHandle(), &editor_);
    auto* view = new DropView(CRect(0, 0, 120, 40));
    view->takes = r.viewTakes;
    frame_->addChild(view);
    ASSERT_TRUE(frame_->isDropTargetEnabled());
    const xcb_window_t target = xcb_window_t(reinterpret_cast<uintptr_t>(frame_->getWindowHandle()));
    host_->movePointer(60, 20); // a drag ends where the pointer is
    XdndSource source(target, r.types, r.data, r.action);
    // 20 s cover both of the source's waits, so a silent target ends in failed checks on the
    // result.
    ASSERT_TRUE(pumpUntil([&] { return source.done(); }, 20000));
    EXPECT_TRUE(source.result().statusSeen);
    EXPECT_EQ(source.result().accepted, r.accepted);
    EXPECT_TRUE(source.result().finished);
    EXPECT_EQ(source.result().dropTaken, r.taken);
    EXPECT_EQ(view->items, r.items);
}

// A file list is split at its line ends and decoded, so %20 becomes a space. When the view
// declines, it has still been shown the item; when a move is asked for, nothing reaches it.
const DropRow kDropRows[] = {
    { "text", { "text/uri-list", "UTF8_STRING" }, "hello", "XdndActionCopy", true, true, true,
        { "2:hello" } },
    { "files", { "text/uri-list" }, "file:///tmp/a%20b.wav\r\nfile:///tmp/c\r\n", "XdndActionCopy", true,
        true, true, { "0:/tmp/a b.wav", "0:/tmp/c" } },
    { "nobody takes it", { "UTF8_STRING" }, "x", "XdndActionCopy", false, true, false, { "2:x" } },
    { "move asked", { "UTF8_STRING" }, "x", "XdndActionMove", true, false, false, {} },
};
INSTANTIATE_TEST_SUITE_P(Rows, XdndDrops, testing::ValuesIn(kDropRows), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

} // namespace
} // namespace Kolvarden
