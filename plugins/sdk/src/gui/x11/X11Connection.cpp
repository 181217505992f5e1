/*
 * Owns the XCB connection the frame windows share and carries events from the X server to them.
 * The host's run loop watches two descriptors, the connection's socket and an eventfd, and both
 * lead to dispatch, which routes events, paints and flushes. Events that xcb reads at other times
 * are parked in held_ for a later dispatch, which afterReply asks for through the eventfd. A count
 * of users sets the lifetime: acquire opens the connection when there is none, and the last
 * release deletes it.
 */
#include "X11Connection.h"

#include <cairo-xcb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "X11FrameWindow.h"
#include "sdk/vst/RunLoopRegistry.h"

namespace Kolvarden::x11 {

namespace {

X11Connection* gConnection = nullptr;

// Passes only_if_exists as 0, so a name the server does not know yet is created. Each call waits
// for its reply; without one the result is XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Glyphs of the X cursor font.
uint16_t glyphOf(CursorShape shape)
{
    // The glyph after the returned one is its mask: cursor() draws kHand with 60 and masks it with
    // 61. A shape not listed gets the arrow.
    switch (shape) {
    case CursorShape::kWait:
        return 150; // watch
    case CursorShape::kSizeWE:
        return 108; // sb_h_double_arrow
    case CursorShape::kSizeNS:
        return 116; // sb_v_double_arrow
    case CursorShape::kSizeAll:
        return 52; // fleur
    case CursorShape::kSizeNESW:
        return 12; // bottom_left_corner
    case CursorShape::kSizeNWSE:
        return 14; // bottom_right_corner
    case CursorShape::kNo:
        return 0; // X_cursor
    case CursorShape::kHand:
        return 60; // hand2
    case CursorShape::kArrow:
    default:
        return 68; // left_ptr
    }
}

xcb_window_t eventWindow(const xcb_generic_event_t* e)
{
    // The top bit marks an event another client sent with SendEvent, as drag-and-drop messages
    // are; without the mask those would match no case.
    switch (e->response_type & 0x7F) {
    case XCB_EXPOSE:
        return reinterpret_cast<const xcb_expose_event_t*>(e)->window;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        return reinterpret_cast<const xcb_button_press_event_t*>(e)->event;
    case XCB_MOTION_NOTIFY:
        return reinterpret_cast<const xcb_motion_notify_event_t*>(e)->event;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        return reinterpret_cast<const xcb_enter_notify_event_t*>(e)->event;
    case XCB_DESTROY_NOTIFY:
        return reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        return reinterpret_cast<const xcb_key_press_event_t*>(e)->event;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
        return reinterpret_cast<const xcb_focus_in_event_t*>(e)->event;
    case XCB_CLIENT_MESSAGE:
        return reinterpret_cast<const xcb_client_message_event_t*>(e)->window;
    case XCB_SELECTION_NOTIFY:
        return reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor;
    default:
        // Zero is no window's id, so windowFor finds nothing and route drops the event.
        return 0;
    }
}

} // namespace

// The run loop's view of the connection: readable descriptor, dispatch.
class X11Connection::Watch final : public IEventHandler {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (queryAs<IEventHandler>(this, iid, obj) || queryAs<FUnknown>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++count_; }
    uint32 release() override
    {
        const uint32 left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    void onFDIsSet(int) override
    {

        // Goes through the global, not a stored pointer: a call that comes after the connection
        // has closed finds null and does nothing.
        if (gConnection)
            gConnection->dispatch();
    }

private:
    ~Watch() = default;
    // Starts at 1 for the reference the connection holds and gives up in its destructor.
    std::atomic<uint32> count_ { 1 };
};

X11Connection* X11Connection::acquire()
{
    // gConnection is set only after open succeeds, so a failed attempt leaves nothing behind and
    // the next call tries afresh.
    if (!gConnection) {
        auto* c = new X11Connection;
        if (!c->open()) {
            delete c;
            return nullptr;
        }
        gConnection = c;
    }
    ++gConnection->users_;
    return gConnection;
}

void X11Connection::release()
{
    if (--users_ > 0)
        return;
    if (dispatchDepth_ > 0)
        return; // dispatch ends it when it returns
    // Cleared before the delete, so that a Watch called from then on no longer reaches this
    // object.
    gConnection = nullptr;
    delete this;
}

bool X11Connection::open()
{
    // xcb_connect returns an object even when it fails; has_error tells, and the destructor still
    // has to disconnect it.
    connection_ = xcb_connect(nullptr, nullptr);
    if (!connection_ || xcb_connection_has_error(connection_))
        return false;
    atoms_.paint = internAtom(connection_, "_QB_FRAME_PAINT");
    atoms_.dndData = internAtom(connection_, "_QB_FRAME_DROP");
    atoms_.xdndAware = internAtom(connection_, "XdndAware");
    atoms_.xdndEnter = internAtom(connection_, "XdndEnter");
    atoms_.xdndPosition = internAtom(connection_, "XdndPosition");
    atoms_.xdndStatus = internAtom(connection_, "XdndStatus");
    atoms_.xdndLeave = internAtom(connection_, "XdndLeave");
    atoms_.xdndDrop = internAtom(connection_, "XdndDrop");
    atoms_.xdndFinished = internAtom(connection_, "XdndFinished");
    atoms_.xdndSelection = internAtom(connection_, "XdndSelection");
    atoms_.xdndTypeList = internAtom(connection_, "XdndTypeList");
    atoms_.xdndActionCopy = internAtom(connection_, "XdndActionCopy");
    atoms_.uriList = internAtom(connection_, "text/uri-list");
    atoms_.utf8String = internAtom(connection_, "UTF8_STRING");
    atoms_.textPlainUtf8 = internAtom(connection_, "text/plain;charset=utf-8");
    atoms_.textPlain = internAtom(connection_, "text/plain");
    // Non-blocking, because dispatch also reads it when only the socket woke the loop and nothing
    // was posted.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return false;
    // One Watch per descriptor, as removal names only the handler. They are registered after the
    // last step here that can fail.
    watch_ = new Watch;
    wakeWatch_ = new Watch;
    RunLoopRegistry::addEventHandler(watch_, xcb_get_file_descriptor(connection_));
    RunLoopRegistry::addEventHandler(wakeWatch_, wakeFd_);
    return true;
}

X11Connection::~X11Connection()
{
    // Also runs on a half-opened object, hence the check before each resource. The watches go
    // before their descriptors are closed, or the loop would poll numbers that are closed or
    // already reused.
    for (Watch* w : { watch_, wakeWatch_ })
        if (w) {
            RunLoopRegistry::removeEventHandler(w);
            w->release();
        }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    for (xcb_generic_event_t* e : held_)
        std::free(e);
    if (connection_) {
        // A broken connection takes no more requests; the server frees a client's cursors and
        // fonts itself when the connection ends.
        if (!xcb_connection_has_error(connection_)) {
            for (auto& [shape, cursor] : cursors_)
                xcb_free_cursor(connection_, cursor);
            if (blank_)
                xcb_free_cursor(connection_, blank_);
            if (cursorFont_)
                xcb_close_font(connection_, cursorFont_);
        }
        // cairo keeps a device per connection, found by its address; a connection opened later
        // may get the same address and would draw through the stale one.
        if (cairo_) {
            cairo_device_finish(cairo_);
            cairo_device_destroy(cairo_);
        }
        xcb_disconnect(connection_);
    }
}

bool X11Connection::failed() const
{
    return !connection_ || xcb_connection_has_error(connection_);
}

void X11Connection::addWindow(xcb_window_t id, X11FrameWindow* window)
{
    // The map does not own the window, and several ids may lead to one: a focus window registers
    // its own id with its owner's pointer.
    windows_[id] = window;
}

void X11Connection::removeWindow(xcb_window_t id)
{
    windows_.erase(id);
}

X11FrameWindow* X11Connection::windowFor(xcb_window_t id) const
{
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
}

xcb_cursor_t X11Connection::blankCursor()
{
    if (blank_)
        return blank_;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, 1, pixmap, root(), 1, 1);
    blank_ = xcb_generate_id(connection_);
    // A depth-1 pixmap as source and mask: the mask's unset pixel shows nothing.
    xcb_create_cursor(connection_, blank_, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(connection_, pixmap);
    return blank_;
}

cairo_surface_t* X11Connection::createSurface(
    xcb_window_t window, xcb_visualtype_t* visual, int width, int height)
{
    // The first surface yields the shared device; the extra reference keeps it alive after that
    // surface is destroyed, so the destructor can finish it.
    cairo_surface_t* surface = cairo_xcb_surface_create(connection_, window, visual, width, height);
    if (!cairo_)
        if (cairo_device_t* device = cairo_surface_get_device(surface))
            cairo_ = cairo_device_reference(device);
    return surface;
}

xcb_window_t X11Connection::root() const
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem > 0 ? it.data->root : 0;
}

xcb_cursor_t X11Connection::cursor(CursorShape shape)
{
    auto it = cursors_.find(shape);
    if (it != cursors_.end())
        return it->second;
    if (!cursorFont_) {
        cursorFont_ = xcb_generate_id(connection_);
        xcb_open_font(connection_, cursorFont_, 6, "cursor");
    }
    const xcb_cursor_t c = xcb_generate_id(connection_);
    const uint16_t glyph = glyphOf(shape);
    xcb_create_glyph_cursor(connection_, c, cursorFont_, cursorFont_, glyph, uint16_t(glyph + 1), 0, 0, 0,
        0xFFFF, 0xFFFF, 0xFFFF);
    cursors_[shape] = c;
    return c;
}

xcb_visualtype_t* X11Connection::visual(xcb_visualid_t id) const
{
    // The result points into the connection's setup data: it must not be freed and is valid until
    // the connection closes.
    for (auto s = xcb_setup_roots_iterator(xcb_get_setup(connection_)); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == id)
                    return v.data;
    return nullptr;
}

void X11Connection::route(xcb_generic_event_t* event)
{
    if ((event->response_type & 0x7F) == 0)
        return; // an error of a request whose window went away: nothing to do
    if (X11FrameWindow* w = windowFor(eventWindow(event)))
        w->handleEvent(event);
}

void X11Connection::wake()
{
    // One post is enough until dispatch reads it. Inside a dispatch none is needed, as that paints
    // the windows after routing and ends with afterReply.
    if (wakePosted_ || dispatchDepth_ > 0)
        return;
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) == sizeof one)
        wakePosted_ = true;
}

void X11Connection::flush()
{
    if (failed())
        return;
    xcb_flush(connection_);
    afterReply();
}

void X11Connection::afterReply()
{
    if (dispatchDepth_ > 0 || failed())
        return;
    // Empties only xcb's queue in memory; data still in the socket makes the descriptor readable
    // by itself.
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(connection_))
        held_.push_back(e);
    if (!held_.empty())
        wake();
}

void X11Connection::dispatch()
{
    // Reading sets the eventfd back to zero; left unread it would stay readable and the loop would
    // call again and again.
    uint64_t count = 0;
    if (::read(wakeFd_, &count, sizeof count) < 0) {
        // nothing was posted
    }
    wakePosted_ = false;
    ++dispatchDepth_;
    ++users_; // a window closed by an event must not take the connection with it
    // Held events come first because they were read before whatever the socket still has.
    // Collecting the batch up front lets the loop below look one event ahead.
    std::vector<xcb_generic_event_t*> batch;
    while (!held_.empty()) {
        batch.push_back(held_.front());
        held_.pop_front();
    }
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_))
        batch.push_back(e);
    for (size_t i = 0; i < batch.size(); ++i) {
        // For move, move, press, move on one window, only the first move is dropped, so the press
        // still follows the latest move before it.
        xcb_generic_event_t* e = batch[i];

        // Only the newest of consecutive moves counts, as a window system merges them.
        const bool moveFollowed = (e->response_type & 0x7F) == XCB_MOTION_NOTIFY && i + 1 < batch.size()
            && (batch[i + 1]->response_type & 0x7F) == XCB_MOTION_NOTIFY
            && eventWindow(batch[i + 1]) == eventWindow(e);
        if (!moveFollowed)
            route(e);
        std::free(e);
    }
    if (failed()) {
        auto windows = windows_;
        for (auto& [id, w] : windows)
            w->lost();
    } else {
        // The copy keeps the loop valid when painting closes a window, and the lookup skips a
        // pointer that has been removed meanwhile.
        auto windows = windows_;
        for (auto& [id, w] : windows)
            if (windowFor(id) == w) {
                w->paintDamage();
                w->applyCursor();
            }
        xcb_flush(connection_);
    }
    // Lowered first, because afterReply does nothing while a dispatch is running.
    --dispatchDepth_;
    afterReply(); // what the last flush read waits for the next dispatch
    // Gives back the user added above. If the last window closed meanwhile this deletes the
    // connection, so no member may be touched after it.
    release();
}

xcb_generic_event_t* X11Connection::waitFor(
    const std::function<bool(const xcb_generic_event_t*)>& match, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once: with 1000 ms, an event that does not match after 300 ms leaves
    // 700 ms for the next poll.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The request whose answer is awaited may still sit in the buffer; unsent, it would bring no
    // event.
    xcb_flush(connection_);
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(connection_)) {
        if (match(e))
            return e;
        held_.push_back(e);
    }
    while (!failed()) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
            if (match(e))
                return e;
            held_.push_back(e);
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Checked after reading, so even a timeout of 0 takes what has already arrived.
        if (left <= 0)
            break;
        pollfd fd { xcb_get_file_descriptor(connection_), POLLIN, 0 };
        ::poll(&fd, 1, int(left));
    }
    return nullptr;
}

} // namespace Kolvarden::x11
