/*
 * Puts a child window into a parent window given by the host and links it to a frame. Painting
 * goes to a backing image, and present copies parts of it to the window through a cairo surface.
 * The connection hands in events: pointer events go on to input_, exposed areas gather in damage_
 * until paintDamage runs, and client messages drive a drag onto the drop target. create registers
 * the window with the connection and the destructor takes it out again. exists_ is the shared
 * guard: once the window or the connection is gone it is false, and calls stop sending requests
 * for the window.
 */
#include "X11FrameWindow.h"

#include <cairo-xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "X11Connection.h"
#include "X11FocusAndPopup.h"
#include "sdk/gui/CDropTarget.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/FramePlatform.h"
#include "sdk/gui/UriList.h"

namespace Kolvarden::x11 {

namespace {

// Announced in the window's aware property, and also the highest version accepted from a source:
// an enter message with a greater one starts no drag.
constexpr uint32_t kXdndVersion = 5;
// A dropped selection larger than this is refused rather than read in pieces.
constexpr uint32_t kMaxDropBytes = 4u << 20;
constexpr int kSelectionTimeoutMs = 1000;
// A wrapper window at most this much larger than the frame window still counts as the
// frame's own.
constexpr int32 kWrapperSlack = 60;
// The state mask's bits of buttons 1 to 5.
constexpr uint32_t kButtonMasks = 0x1F00;

// Owns a reply that xcb allocated with malloc, hence free and not delete. It holds null when the
// request failed, so test it before using the arrow. Copying is barred because two owners would
// free the same block twice.
template <class T> struct Reply {
    T* p = nullptr;
    explicit Reply(T* reply)
        : p(reply)
    {
    }
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

// The data of a drag from another client: the types it offers, read from its selection on
// first use (each kind once per drag).
class X11FrameWindow::Drag final : public DragData {
public:
    Drag(X11FrameWindow& window, xcb_window_t source, std::vector<xcb_atom_t> types)
        : window_(window)
        , source_(source)
        , types_(std::move(types))
    {
    }
    // Tries the offered text types from the most to the least specific and keeps the first that
    // can be read. The flag is set before reading, so a failed read is not repeated and later
    // calls return nothing at once.
    std::optional<std::string> text() override
    {
        if (!textRead_) {
            textRead_ = true;
            const Atoms& a = window_.connection_->atoms();
            for (xcb_atom_t type : { a.utf8String, a.textPlainUtf8, a.textPlain })
                if (offers(type) && (text_ = read(type)))
                    break;
        }
        return text_;
    }
    // Needs the source to offer a URI list; otherwise, or when the read fails, the result is an
    // empty vector, remembered for the rest of the drag.
    std::vector<std::string> files() override
    {
        if (!filesRead_) {
            filesRead_ = true;
            if (offers(window_.connection_->atoms().uriList))
                if (std::optional<std::string> list = read(window_.connection_->atoms().uriList))
                    files_ = filesOfUriList(*list);
        }
        return files_;
    }

    xcb_window_t source() const { return source_; }
    // Server time of the latest position or drop message. The selection must be asked for with
    // this time so that the source can match the request to its drag.
    uint32_t time = XCB_CURRENT_TIME;
    bool entered = false; // the frame has seen the drag enter
    // The effect settled at the last position message; the drop message carries none, so the drop
    // starts from this one.
    uint32 effect = kDropNone;

private:
    bool offers(xcb_atom_t type) const
    {
        return type != XCB_ATOM_NONE && std::find(types_.begin(), types_.end(), type) != types_.end();
    }
    // The selection converted to `type`, with its own length; nothing on any failure.
    std::optional<std::string> read(xcb_atom_t type)
    {
        // The exchange has three steps: ask the source to write the data into a property of our
        // window, wait for its notice, then fetch the property. The caller is blocked meanwhile,
        // for at most the time limit passed to waitFor.
        xcb_connection_t* c = window_.connection_->connection();
        const Atoms& a = window_.connection_->atoms();
        const xcb_window_t requestor = window_.window_;
        xcb_convert_selection(c, requestor, a.xdndSelection, type, a.dndData, time);
        xcb_generic_event_t* e = window_.connection_->waitFor(
            [&](const xcb_generic_event_t* ev) {
                // The top bit marks events sent by another client, as a selection notice is, so it
                // is masked off before comparing the type.
                if ((ev->response_type & 0x7F) != XCB_SELECTION_NOTIFY)
                    return false;
                auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(ev);
                return n->requestor == requestor && n->selection == a.xdndSelection;
            },
            kSelectionTimeoutMs);
        if (!e)
            return std::nullopt;
        // A source that cannot convert to the type answers with no property. The flag is taken
        // before the event is freed, as the event is ours to free.
        const bool refused = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property == XCB_ATOM_NONE;
        std::free(e);
        if (refused)
            return std::nullopt;
        // The length limit counts units of four bytes, so 4 MiB is asked for as 1048576. The 1 has
        // the server delete the property once it has been read to its end, which leaves it free
        // for the next type.
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c,
            xcb_get_property(c, 1, requestor, a.dndData, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxDropBytes / 4),
            nullptr));
        // Only byte data is taken. Bytes left over mean that the data exceeds the limit, and then
        // the whole is refused rather than cut off.
        if (!reply || reply->format != 8 || reply->bytes_after != 0)
            return std::nullopt;
        const int length = xcb_get_property_value_length(reply.p);
        return std::string(
            static_cast<const char*>(xcb_get_property_value(reply.p)), size_t(std::max(length, 0)));
    }

    X11FrameWindow& window_;
    xcb_window_t source_;
    std::vector<xcb_atom_t> types_;
    bool textRead_ = false;
    bool filesRead_ = false;
    std::optional<std::string> text_;
    std::vector<std::string> files_;
};

// Makes no window yet; create fills in the rest. From here on the object holds one acquired
// connection, which its destructor releases.
X11FrameWindow::X11FrameWindow(CFrame& frame, X11Connection* connection)
    : input_(frame, *this)
    , connection_(connection)
{
}

// Once the object exists, each failure simply returns null: its destructor releases the connection
// and copes with the members not set yet.
std::unique_ptr<X11FrameWindow> X11FrameWindow::create(CFrame& frame, xcb_window_t parent)
{
    X11Connection* connection = X11Connection::acquire();
    if (!connection)
        return nullptr;
    std::unique_ptr<X11FrameWindow> w(new X11FrameWindow(frame, connection));
    xcb_connection_t* c = connection->connection();
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, parent), nullptr));
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr));
    // Both queries fail when the parent is not a window. The first also gives the visual, which
    // the child must share because it is created with the parent's visual and depth; the second
    // gives the root.
    if (!attributes || !geometry)
        return nullptr;
    w->visual_ = connection->visual(attributes->visual);
    if (!w->visual_)
        return nullptr;
    const CRect& size = frame.bounds();
    // X refuses a window with a zero side, so an empty frame still gets one pixel.
    const int32 width = std::max(size.width(), 1);
    const int32 height = std::max(size.height(), 1);
    w->window_ = xcb_generate_id(c);
    w->parent_ = parent;
    w->root_ = geometry->root;
    // No background: nothing is erased before a paint. No key events: keys stay with the host,
    // which hands them to the editor view.
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK;
    // The values must stand in the order of their mask bits, lowest first: the background pixmap,
    // then the event mask.
    const uint32_t values[] = { XCB_BACK_PIXMAP_NONE,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
            | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW
            | XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    xcb_void_cookie_t made
        = xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, w->window_, parent, 0, 0, uint16_t(width),
            uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, mask, values);
    // The checked request brings an error back here instead of into the event queue, at the cost
    // of waiting for the server.
    if (xcb_generic_error_t* error = xcb_request_check(c, made)) {
        std::free(error);
        // The id names no window and was not registered, so it is cleared to keep the destructor
        // from removing it.
        w->window_ = 0;
        return nullptr;
    }
    // The order matters from here: invalidate does nothing until exists_ is set, and the window is
    // registered before it is mapped so that the first expose event finds its frame.
    w->exists_ = true;
    w->image_ = FrameWindow::blackImage(width, height);
    w->surface_ = connection->createSurface(w->window_, w->visual_, width, height);
    connection->addWindow(w->window_, w.get());
    xcb_map_window(c, w->window_);
    w->invalidate(CRect(0, 0, width, height));
    connection->flush();
    return w;
}

X11FrameWindow::~X11FrameWindow()
{
    // First of all, so that a target still under a drag hears that it has left while the window is
    // intact.
    endDrag();
    if (surface_)
        cairo_surface_destroy(surface_);
    if (window_) {
        connection_->removeWindow(window_);
        // A window that is already gone on the server must not be destroyed again, and a failed
        // connection takes no requests.
        if (exists_ && !connection_->failed()) {
            xcb_destroy_window(connection_->connection(), window_);
            connection_->flush();
        }
    }
    connection_->afterReply(); // a failed creation may have read events for other frames
    // Last, because the steps above still use the connection.
    connection_->release();
}

void* X11FrameWindow::handle() const
{
    return exists_ ? reinterpret_cast<void*>(uintptr_t(window_)) : nullptr;
}

// Asks the server where the window's corner lies on the root, which takes a round trip. A missing
// window or a failed query gives the point 0, 0.
qb::draw::Point X11FrameWindow::screenOrigin() const
{
    if (!exists_)
        return {};
    xcb_connection_t* c = connection_->connection();
    Reply<xcb_translate_coordinates_reply_t> r(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window_, root_, 0, 0), nullptr));
    connection_->afterReply();
    return r ? qb::draw::Point { r->dst_x, r->dst_y } : qb::draw::Point {};
}

// The area is cut to the image first, so a caller may pass a larger one. Outside a dispatch the
// requests are flushed at once; within one they stay in the buffer here.
void X11FrameWindow::present(const qb::draw::Rect& r)
{
    const qb::draw::Rect shown = r.intersected(image_.bounds());
    if (!exists_ || !surface_ || shown.isEmpty())
        return;
    image_.flush();
    cairo_t* cr = cairo_create(surface_);
    // Copies the pixels as they are; the default operator would blend them over the old content by
    // their alpha.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image_.surface(), 0, 0);
    cairo_rectangle(cr, shown.left, shown.top, shown.width(), shown.height());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    if (!connection_->dispatching())
        connection_->flush();
}

void X11FrameWindow::invalidate(const CRect& r)
{
    if (!exists_ || r.isEmpty())
        return;
    // Areas gather in one rectangle, so several calls before the next dispatch lead to one paint.
    damage_ = FrameWindow::unite(damage_, r);
    // Like a posted paint message: the host's loop comes back to us and the dispatch paints.
    connection_->wake();
}

void X11FrameWindow::paintDamage()
{
    if (!exists_ || damage_.isEmpty())
        return;
    CRect r = damage_;
    // The area may come from an expose event or a caller and reach past the image, so it is cut to
    // the image's size.
    r.bound(CRect(0, 0, image_.width(), image_.height()));
    // Cleared before painting, not after: whatever the frame invalidates while it paints then
    // stays for the next round.
    damage_ = CRect();
    input_.paint(r);
}

void X11FrameWindow::setCursor(CursorShape shape)
{
    // Within a dispatch the shape is only noted, so several changes cost one request when the
    // connection calls applyCursor.
    cursor_ = shape;
    if (!connection_->dispatching())
        applyCursor();
}

void X11FrameWindow::warpPointer(const CPoint& p)
{
    if (!exists_)
        return;
    // X coordinates are 16 bits wide.
    const auto clamp16 = [](int32 v) { return int16_t(std::clamp<int32>(v, INT16_MIN, INT16_MAX)); };
    // The point is relative to this window. A coordinate of 40000, for example, becomes 32767
    // instead of wrapping to a negative one.
    xcb_warp_pointer(connection_->connection(), XCB_NONE, window_, 0, 0, 0, 0, clamp16(p.x), clamp16(p.y));
    if (!connection_->dispatching())
        connection_->flush();
}

void X11FrameWindow::setPointerHidden(bool hidden)
{
    if (hidden == pointerHidden_)
        return;
    pointerHidden_ = hidden;
    // Hiding does not change cursor_, so without this reset applyCursor would find the shape
    // already applied and send nothing.
    applied_.reset();
    applyCursor();
}

// An override-redirect window on the root with the text on a pale ground, placed below and
// right of the point; remade on every show so its size follows the text.
class X11TipWindow final : public TipWindow {
public:
    X11TipWindow(X11FrameWindow& owner, X11Connection* connection)
        : owner_(owner)
        , connection_(connection)
    {
    }
    ~X11TipWindow() override { hide(); }

    void show(const CPoint& at, const std::string& text) override
    {
        // The old tip goes first even when the new one cannot be shown, so an empty text simply
        // hides it.
        hide();
        if (text.empty() || !owner_.exists())
            return;
        xcb_connection_t* c = connection_->connection();
        const xcb_setup_t* setup = xcb_get_setup(c);
        xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        xcb_visualtype_t* visual = connection_->visual(screen->root_visual);
        if (!visual)
            return;
        // The text's extent, measured on a scratch surface.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* m = cairo_create(scratch);
        setFont(m);
        cairo_text_extents_t extents;
        cairo_text_extents(m, text.c_str(), &extents);
        cairo_destroy(m);
        cairo_surface_destroy(scratch);
        // The padding counts on both sides: a text that advances 50.6 pixels gets a width of 50 +
        // 8 = 58. The height is always 12 + 8 + 2 = 22.
        const int32 width = int32(extents.x_advance) + 2 * kPad;
        const int32 height = kFontPx + 2 * kPad + 2;
        const qb::draw::Point origin = owner_.screenOrigin();
        window_ = xcb_generate_id(c);
        // The background pixel, then 1 for override-redirect, in the order of their mask bits.
        // Override-redirect keeps the window manager from placing or decorating the tip.
        const uint32_t values[] = { screen->white_pixel, 1 };
        // The point is relative to the owner's window, so its screen origin is added to get root
        // coordinates. The extra 12 and 20 keep the tip clear of the pointer.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(origin.x + at.x + 12),
            int16_t(origin.y + at.y + 20), uint16_t(width), uint16_t(height), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
            values);
        static const char kName[] = "tooltip";
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kName - 1, kName);
        xcb_map_window(c, window_);
        // Drawn right after mapping, not on an expose event: the window selects no events, and an
        // override-redirect window is mapped without the window manager stepping in.
        cairo_surface_t* surface = connection_->createSurface(window_, visual, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1.0, 1.0, 0.88);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_set_line_width(cr, 1.0);
        // The half pixel centres the line on whole pixels, which keeps the border sharp: at width
        // 58 it runs from 0.5 to 57.5.
        cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        setFont(cr);
        // The text's baseline, not its top: 4 + 12 - 2 = 14 pixels down in a window 22 high.
        cairo_move_to(cr, kPad, kPad + kFontPx - 2);
        cairo_show_text(cr, text.c_str());
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        if (!connection_->dispatching())
            connection_->flush();
    }
    void hide() override
    {
        // Makes repeated calls harmless, such as the one from the destructor after an earlier
        // hide.
        if (!window_)
            return;
        xcb_destroy_window(connection_->connection(), window_);
        window_ = 0;
        if (!connection_->dispatching())
            connection_->flush();
    }
    bool shown() const override { return window_ != 0; }

private:
    static constexpr int32 kPad = 4;
    static constexpr int32 kFontPx = 12;
    static void setFont(cairo_t* cr)
    {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, kFontPx);
    }
    // A plain reference, so the frame window must outlive its tips.
    X11FrameWindow& owner_;
    X11Connection* connection_;
    xcb_window_t window_ = 0;
};

std::unique_ptr<TipWindow> X11FrameWindow::createTipWindow()
{
    if (!exists_)
        return nullptr;
    return std::make_unique<X11TipWindow>(*this, connection_);
}

void X11FrameWindow::applyCursor()
{
    // applied_ is empty until the first request, and after a change of hiding; an empty value
    // equals no shape, so the cursor is then sent.
    if (!exists_ || applied_ == cursor_)
        return;
    // While the pointer is hidden a new shape still ends in the blank cursor; the shape itself
    // waits in cursor_ until the pointer is shown again.
    const uint32_t value = pointerHidden_ ? connection_->blankCursor() : connection_->cursor(cursor_);
    xcb_change_window_attributes(connection_->connection(), window_, XCB_CW_CURSOR, &value);
    if (!connection_->dispatching())
        connection_->flush();
    applied_ = cursor_;
}

// Relative to this window, asked from the server and so possibly ahead of events still queued
// here. A failed query gives 0, 0.
CPoint X11FrameWindow::pointerPosition() const
{
    if (!exists_)
        return {};
    xcb_connection_t* c = connection_->connection();
    Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, window_), nullptr));
    connection_->afterReply();
    return r ? CPoint { r->win_x, r->win_y } : CPoint {};
}

CButtonState X11FrameWindow::pointerButtons() const
{
    if (!exists_)
        return 0;
    // The buttons as this window's events have them, in their order: the server may already
    // have a release that is still queued behind moves, or a whole click. The modifier keys
    // are the server's: keys go to the host's window.
    xcb_connection_t* c = connection_->connection();
    Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, window_), nullptr));
    connection_->afterReply();
    // Each side gives only its own bits. With a server mask of 0x005 (Shift and Control) and 0x100
    // noted from the events, the result is 0x105, though the server already has button 1 up.
    // Without a reply only the buttons count.
    const uint32_t modifiers = r ? r->mask & ~kButtonMasks : 0;
    return FrameInput::buttonsOfState(modifiers | (buttonState_ & kButtonMasks));
}

void X11FrameWindow::setCapture(bool on)
{
    // The press itself grabbed the pointer for this window (the server's implicit grab): a
    // press nobody handled gives it up, and so does every release. At the time of the event
    // handled last: the grab of a later press still queued here stays, so its release comes.
    if (!on && exists_)
        xcb_ungrab_pointer(connection_->connection(), eventTime_);
    // Turning capture on sends no request; it only records that the frame relies on the grab the
    // press began.
    captured_ = on && exists_;
}

bool X11FrameWindow::resize(int32 width, int32 height)
{
    if (!exists_ || width <= 0 || height <= 0)
        return false;
    const uint32_t values[] = { uint32_t(width), uint32_t(height) };
    xcb_configure_window(
        connection_->connection(), window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    // The new image starts out black and keeps nothing of the old one, which is why the whole area
    // is invalidated below.
    image_ = FrameWindow::blackImage(width, height);
    // Cairo does not learn of a window's new size by itself and would go on clipping to the old
    // one.
    cairo_xcb_surface_set_size(surface_, width, height);
    // The old damage belongs to the old size; the full rectangle that follows replaces it.
    damage_ = CRect();
    invalidate(CRect(0, 0, width, height));
    return true;
}

// The position is relative to the parent's own parent, not to the screen. On failure rect is left
// as it was.
bool X11FrameWindow::parentRect(CRect& rect) const
{
    if (!exists_)
        return false;
    xcb_connection_t* c = connection_->connection();
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, parent_), nullptr));
    connection_->afterReply();
    if (!g)
        return false;
    rect = CRect(g->x, g->y, g->x + g->width, g->y + g->height);
    return true;
}

bool X11FrameWindow::outerPosition(CPoint& position) const
{
    if (!exists_)
        return false;
    xcb_connection_t* c = connection_->connection();
    Reply<xcb_get_geometry_reply_t> own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr));
    if (!own)
        return false;
    xcb_window_t current = window_;
    int16_t x = own->x;
    int16_t y = own->y;
    // Up through the windows that wrap this one closely, to the first top-level one.
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        // The current window is then top-level already, and its position is the answer.
        if (!tree || !tree->parent || tree->parent == tree->root)
            break;
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, tree->parent), nullptr));
        // Sizes are compared with our own window and not with the last wrapper, so the slack does
        // not add up on the way. For a frame of 800 by 600, a wrapper of 808 by 640 passes, while
        // one of 900 by 640 ends the climb.
        if (!g || std::abs(int32(g->width) - int32(own->width)) > kWrapperSlack
            || std::abs(int32(g->height) - int32(own->height)) > kWrapperSlack)
            break;
        current = tree->parent;
        x = g->x;
        y = g->y;
    }
    connection_->afterReply();
    position = { x, y };
    return true;
}

bool X11FrameWindow::setDropTarget(CDropTarget* target)
{
    if (!exists_)
        return false;
    xcb_connection_t* c = connection_->connection();
    const Atoms& a = connection_->atoms();
    // Sources look for this property before they send drag messages, so setting or deleting it
    // turns dropping on or off.
    if (target)
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, window_, a.xdndAware, XCB_ATOM_ATOM, 32, 1, &kXdndVersion);
    else
        xcb_delete_property(c, window_, a.xdndAware);
    // Must come before dropTarget_ changes, since endDrag tells the old target that the drag left.
    if (!target)
        endDrag();
    dropTarget_ = target;
    connection_->flush();
    return true;
}

void X11FrameWindow::processEvents()
{
    // A handler may ask for events while they are being dispatched; the dispatch is not entered a
    // second time.
    if (connection_->dispatching())
        return;
    connection_->dispatch();
}

void X11FrameWindow::lost()
{
    if (!exists_)
        return;
    // Cleared before the frame is told, so that whatever it calls in response sends nothing over
    // the broken connection.
    exists_ = false;
    captured_ = false;
    damage_ = CRect();
    input_.destroyed();
}

void X11FrameWindow::handleEvent(const xcb_generic_event_t* event)
{
    if (!exists_)
        return;
    // The focus window has first claim; an event it takes does not reach the frame's own handling.
    if (focusChild_ != nullptr && focusChild_->takes(event)) {
        focusChild_->handleEvent(event);
        return;
    }
    switch (event->response_type & 0x7F) {
    case XCB_EXPOSE: {
        auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
        // Only noted here: a run of expose events ends in one paint by paintDamage.
        damage_ = FrameWindow::unite(damage_, CRect(e->x, e->y, e->x + e->width, e->y + e->height));
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        PointerEvent p;
        p.kind = (event->response_type & 0x7F) == XCB_BUTTON_PRESS ? PointerEvent::kPress
                                                                   : PointerEvent::kRelease;
        // The state is the one before the event.
        const uint32_t mask = e->detail >= 1 && e->detail <= 5 ? 0x100u << (e->detail - 1) : 0;
        // Brings the mask up to the state after the event. Button 3 has the bit 0x100 << 2 =
        // 0x400: a press adds it and a release removes it. Buttons above 5 have no bit in the
        // mask.
        buttonState_ = p.kind == PointerEvent::kPress ? e->state | mask : e->state & ~mask;
        // Noted before the frame sees the event, because its handler may call setCapture, which
        // gives up the grab at this time.
        eventTime_ = e->time;
        p.x = e->event_x;
        p.y = e->event_y;
        p.button = e->detail;
        p.state = e->state;
        p.timeMs = e->time;
        input_.pointer(p);
        break;
    }
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        buttonState_ = e->state;
        eventTime_ = e->time;
        PointerEvent p;
        p.kind = PointerEvent::kMotion;
        p.x = e->event_x;
        p.y = e->event_y;
        p.state = e->state;
        p.timeMs = e->time;
        input_.pointer(p);
        break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
        // Crossings from grabs count too: the end of another window's grab (a popup's) tells
        // of the release that window took.
        buttonState_ = e->state;
        eventTime_ = e->time;
        PointerEvent p;
        p.kind
            = (event->response_type & 0x7F) == XCB_ENTER_NOTIFY ? PointerEvent::kEnter : PointerEvent::kLeave;
        p.x = e->event_x;
        p.y = e->event_y;
        p.state = e->state;
        p.timeMs = e->time;
        // False for crossings caused by a grab, and for moves between this window and a child
        // inside it, where the pointer has not really left the frame.
        p.normalCrossing = e->mode == XCB_NOTIFY_MODE_NORMAL && e->detail != XCB_NOTIFY_DETAIL_INFERIOR;
        input_.pointer(p);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        // The host destroyed its window first; ours went with it.
        exists_ = false;
        captured_ = false;
        damage_ = CRect();
        // After exists_ is cleared but before the frame hears of the loss, so the drop target gets
        // its dragLeave first.
        endDrag();
        input_.destroyed();
        break;
    case XCB_CLIENT_MESSAGE:
        handleClientMessage(reinterpret_cast<const xcb_client_message_event_t*>(event));
        break;
    default:
        break;
    }
}

void X11FrameWindow::sendToSource(
    xcb_window_t source, xcb_atom_t type, uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = source;
    message.type = type;
    // Every reply of the protocol names the answering window first, and the source uses it to tell
    // targets apart.
    message.data.data32[0] = window_;
    message.data.data32[1] = l1;
    message.data.data32[2] = l2;
    message.data.data32[3] = l3;
    message.data.data32[4] = l4;
    // With an empty event mask the server delivers the message to the client that created the
    // source window.
    xcb_send_event(connection_->connection(), 0, source, XCB_EVENT_MASK_NO_EVENT,
        reinterpret_cast<const char*>(&message));
}

void X11FrameWindow::endDrag()
{
    // The target hears a leave only if it was told of the enter. The drag object stays alive
    // through the call, because the target was given a pointer to it.
    if (drag_ && drag_->entered && dropTarget_)
        dropTarget_->dragLeave();
    drag_.reset();
}

void X11FrameWindow::handleClientMessage(const xcb_client_message_event_t* m)
{
    const Atoms& a = connection_->atoms();
    if (m->format != 32 || !dropTarget_)
        return;
    const uint32_t* l = m->data.data32;
    xcb_connection_t* c = connection_->connection();
    if (m->type == a.xdndEnter) {
        // A source that vanished may have sent no leave, so a new enter closes whatever was open.
        endDrag();
        // The top byte holds the version and the lowest bit says that there is a longer type list:
        // 0x05000001 is version 5 with a list. When the version is refused no drag exists, so the
        // messages that follow are ignored.
        if ((l[1] >> 24) > kXdndVersion)
            return;
        std::vector<xcb_atom_t> types;
        if (l[1] & 1) {
            // More than three types: the source lists them on its window.
            Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
                c, xcb_get_property(c, 0, l[0], a.xdndTypeList, XCB_ATOM_ATOM, 0, 256), nullptr));
            if (list && list->format == 32) {
                auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.p));
                // The value length is in bytes and an atom takes four, so 12 bytes give three
                // types.
                types.assign(atoms, atoms + xcb_get_property_value_length(list.p) / 4);
            }
        } else {
            // Up to three types travel in the message itself, with zero in unused places.
            for (int i = 2; i < 5; ++i)
                if (l[i])
                    types.push_back(l[i]);
        }
        // The target is not told yet: the action asked for comes only with the first position
        // message.
        drag_ = std::make_unique<Drag>(*this, l[0], std::move(types));
        return;
    }
    // Drops messages that come without an enter, or from a source other than the one being
    // tracked.
    if (!drag_ || l[0] != drag_->source())
        return;
    if (m->type == a.xdndPosition) {
        drag_->time = l[3];
        // Only a copy is taken; a move or link the source asks for gets no target.
        uint32 effect = l[4] == a.xdndActionCopy ? kDropCopy : kDropNone;
        if (!drag_->entered) {
            drag_->entered = true;
            dropTarget_->dragEnter(drag_.get(), effect);
        } else {
            dropTarget_->dragOver(effect);
        }
        drag_->effect = effect;
        const bool accept = effect == kDropCopy;
        // Bit 0 accepts the drop and bit 1 asks for position messages on every move, so 3 accepts
        // and 2 refuses while still following the pointer. The two zeros give an empty rectangle,
        // so no area is exempt from messages.
        sendToSource(drag_->source(), a.xdndStatus, accept ? 3u : 2u, 0, 0, accept ? a.xdndActionCopy : 0);
    } else if (m->type == a.xdndLeave) {
        endDrag();
    } else if (m->type == a.xdndDrop) {
        drag_->time = l[2];
        // Kept aside because drag_ is gone by the time the answer is sent.
        const xcb_window_t source = drag_->source();
        uint32 effect = drag_->entered ? drag_->effect : kDropNone;
        // The target has to read the data during this call: the drag object is deleted right after
        // it, and the source may let go of the data once it gets the finished message.
        const bool taken = drag_->entered && dropTarget_->drop(effect);
        drag_->entered = false; // the drop ended the drag for the frame
        drag_.reset();
        sendToSource(source, a.xdndFinished, taken ? 1u : 0u, taken ? a.xdndActionCopy : 0, 0, 0);
    }
}

namespace {
class X11FramePlatform final : public FramePlatform {
public:
    std::unique_ptr<FrameWindow> createWindow(CFrame& frame, void* parent) override
    {
        // The host passes the window id itself in the pointer, not the address of one.
        return X11FrameWindow::create(frame, xcb_window_t(reinterpret_cast<uintptr_t>(parent)));
    }
};
} // namespace

} // namespace Kolvarden::x11

namespace Kolvarden {

FramePlatform& x11FramePlatform()
{
    // Made on the first call and shared by all later ones.
    static x11::X11FramePlatform platform;
    return platform;
}

} // namespace Kolvarden
