/*
 * Gives a frame window keyboard input and popup menus on plain XCB. The focus window is an
 * invisible child that holds the X focus; its events reach the owner through the connection's
 * routing, and it turns them into calls of the key and lost handlers. The popup is modal: it grabs
 * pointer and keyboard, then runs its own loop on waitFor until an item is chosen or the menu is
 * dismissed, while events for other windows wait for a later dispatch. Both flush for themselves
 * outside a dispatch, where nothing else would send their requests.
 */
#include "X11FocusAndPopup.h"

#include <cairo-xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "X11Connection.h"
#include "X11FrameWindow.h"

namespace Kolvarden::x11 {

namespace {

// Replies are malloc'd by xcb and belong to the caller; a null reply, from a failed request, is
// fine here.
template <class T> void freeReply(T* p)
{
    std::free(p);
}

} // namespace

// Registers the window with the connection and the owner before it is mapped and focused, so its
// first events already find their way. The owner must outlive this object, which keeps a reference
// to it.
X11FocusWindow::X11FocusWindow(X11FrameWindow& owner, const CRect& r, Handlers handlers)
    : owner_(owner)
    , handlers_(std::move(handlers))
    , keys_(owner.connection()->connection())
{
    xcb_connection_t* c = owner_.connection()->connection();
    window_ = xcb_generate_id(c);
    // Input only: the frame draws the field itself underneath.
    const uint32_t values[]
        = { XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE };
    // X refuses a window of zero width or height, hence the minimum of 1. An input-only window
    // must have depth 0 and no border.
    xcb_create_window(c, 0, window_, owner_.window(), int16_t(r.left), int16_t(r.top),
        uint16_t(std::max(r.width(), 1)), uint16_t(std::max(r.height(), 1)), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    owner_.connection()->addWindow(window_, &owner_);
    owner_.setFocusChild(this);
    xcb_map_window(c, window_);
    // Should the window go without a word from us, the focus falls back to the frame.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    // Named once it holds the keyboard: whoever waits for the field may type into it then.
    static const char kName[] = "text field";
    // The length leaves out the terminating zero: 10 bytes for this name.
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kName - 1, kName);
    // A running dispatch flushes at its end; outside one the requests would stay in the buffer.
    if (!owner_.connection()->dispatching())
        owner_.connection()->flush();
}

X11FocusWindow::~X11FocusWindow()
{
    // The owner and the connection forget this window first, even when the server side is already
    // gone, so no later event is routed through its id.
    owner_.setFocusChild(nullptr);
    X11Connection* connection = owner_.connection();
    connection->removeWindow(window_);
    if (!owner_.exists() || connection->failed())
        return;
    xcb_connection_t* c = connection->connection();
    // The focus goes back to the frame's host window, where it came from.
    if (!lost_) {
        // Used when the tree query brings no reply. After a real focus loss this block is skipped,
        // since it would pull the keyboard away from the window the user went to.
        xcb_window_t parent = owner_.window();
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, owner_.window()), nullptr);
        if (tree != nullptr)
            parent = tree->parent;
        freeReply(tree);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, parent, XCB_CURRENT_TIME);
    }
    xcb_destroy_window(c, window_);
    if (!connection->dispatching())
        connection->flush();
}

// Tells the owner which of the events routed to it belong to this child, as both ids lead to the
// same frame window.
bool X11FocusWindow::takes(const xcb_generic_event_t* event) const
{
    switch (event->response_type & 0x7F) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        return reinterpret_cast<const xcb_key_press_event_t*>(event)->event == window_;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
        return reinterpret_cast<const xcb_focus_in_event_t*>(event)->event == window_;
    default:
        return false;
    }
}

void X11FocusWindow::handleEvent(const xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7F;
    if (type == XCB_FOCUS_OUT) {
        // Only a normal loss counts. Grabs report other modes, and the two details excluded below
        // stand for focus moving to a child and for focus that merely followed the pointer.
        auto* e = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        // Grabs (a popup, the host's menu) borrow the focus and give it back.
        if (lost_ || e->mode != XCB_NOTIFY_MODE_NORMAL || e->detail == XCB_NOTIFY_DETAIL_INFERIOR
            || e->detail == XCB_NOTIFY_DETAIL_POINTER)
            return;
        // Set before the handler runs: lost is reported once, and a destructor started by the
        // handler leaves the focus where it went.
        lost_ = true;
        // The handler may delete this window, and its handlers with it.
        const std::function<void()> lost = handlers_.lost;
        if (lost)
            lost();
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
    VstKeyCode key;
    // The reader runs before the handler is checked, so it sees each press and release even when
    // no key handler is set.
    if (!keys_.read(e, type == XCB_KEY_PRESS, key) || !handlers_.key)
        return;
    // A copy again, so the callable survives the deletion of this window while it runs; no member
    // is used after the call.
    const std::function<void(const VstKeyCode&, bool)> handler = handlers_.key;
    handler(key, type == XCB_KEY_PRESS); // may delete this window
}

std::unique_ptr<FocusWindow> X11FrameWindow::createFocusWindow(const CRect& r, FocusWindow::Handlers handlers)
{
    // One focus window at a time: the constructor sets focusChild_ through setFocusChild, and the
    // destructor clears it.
    if (!exists_ || focusChild_ != nullptr)
        return nullptr;
    return std::make_unique<X11FocusWindow>(*this, r, std::move(handlers));
}

namespace {

// The popup menu's window: an override-redirect window on the root that grabs pointer and
// keyboard while it is up.
class PopupWindow {
public:
    // Sizes in pixels. Column width, hit testing and painting share them, so a change here keeps
    // the three in step.
    static constexpr int32 kItemHeight = 18;
    static constexpr int32 kPad = 6;
    static constexpr int32 kMarkWidth = 16;
    static constexpr int32 kFontPx = 12;

    // Works out the layout before any window exists, so that width() can be used to centre the
    // menu. Seven items at three per column give (7 + 3 - 1) / 3 = 3 columns; itemsPerColumn of 0
    // or less puts all of them in one.
    PopupWindow(X11Connection* connection, const PopupMenu& menu)
        : connection_(connection)
        , menu_(menu)
    {
        perColumn_ = menu.itemsPerColumn > 0 ? menu.itemsPerColumn : int32(menu.items.size());
        perColumn_ = std::max(perColumn_, 1);
        columns_ = std::max(1, (int32(menu.items.size()) + perColumn_ - 1) / perColumn_);
        // Text can only be measured with a cairo context, so a 1x1 image stands in for the window.
        // It uses the same setFont as paint, or the widths would not fit the drawn text.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* m = cairo_create(scratch);
        setFont(m);
        int32 widest = 40;
        for (const PopupMenuItem& item : menu.items) {
            cairo_text_extents_t extents;
            cairo_text_extents(m, item.text.c_str(), &extents);
            widest = std::max(widest, int32(extents.x_advance));
        }
        cairo_destroy(m);
        cairo_surface_destroy(scratch);
        // With the minimum text width of 40 a column is 40 + 16 + 12 = 68 pixels, and three
        // columns are 204.
        columnWidth_ = widest + kMarkWidth + 2 * kPad;
        width_ = columnWidth_ * columns_;
        // The shorter of column and item count sets the height: two items at five per column need
        // 2 * 18 + 2 = 38. The extra 2 are the border lines at top and bottom.
        height_ = kItemHeight * std::min(perColumn_, std::max(int32(menu.items.size()), 1)) + 2;
    }
    ~PopupWindow()
    {
        // Without a successful show there is neither a window nor a grab to undo.
        if (window_ == 0)
            return;
        xcb_connection_t* c = connection_->connection();
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_destroy_window(c, window_);
        // The ungrabs are sent at once either way. Outside a dispatch, flush also wakes the loop
        // for the events that run() left in held_.
        if (!connection_->dispatching())
            connection_->flush();
        else
            xcb_flush(c);
    }
    // A copy would release the grabs and destroy the window a second time.
    PopupWindow(const PopupWindow&) = delete;
    PopupWindow& operator=(const PopupWindow&) = delete;
    int32 width() const { return width_; }

    // Shows the window with its top-left at (x, y) on the screen and grabs the input.
    bool show(int32 x, int32 y)
    {
        xcb_connection_t* c = connection_->connection();
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // Looked up before the window is made, so failing here leaves window_ at 0 and the
        // destructor idle.
        visual_ = connection_->visual(screen->root_visual);
        if (visual_ == nullptr)
            return false;
        // Keeps the menu on the screen: 204 wide at x = 1800 on a 1920 screen moves to 1716. A
        // menu larger than the screen starts at 0, as the inner max keeps the upper bound from
        // going negative.
        x = std::clamp(x, 0, std::max(0, int32(screen->width_in_pixels) - width_));
        y = std::clamp(y, 0, std::max(0, int32(screen->height_in_pixels) - height_));
        window_ = xcb_generate_id(c);
        // The values must stand in the order of their mask bits: back pixel, override-redirect,
        // event mask.
        const uint32_t values[] = { screen->white_pixel, 1,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS };
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(x), int16_t(y),
            uint16_t(width_), uint16_t(height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, window_);
        // The grabs need the window viewable, which the map above makes it once handled.
        xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(c,
            xcb_grab_pointer(c, 0, window_,
                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        freeReply(pointer);
        xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(c,
            xcb_grab_keyboard(c, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        freeReply(keyboard);
        // Named once it holds the input: whoever waits for the menu may type into it then.
        static const char kName[] = "popup menu";
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kName - 1, kName);
        keys_ = std::make_unique<KeyMap>(c);
        paint();
        return true;
    }

    // Handles the popup's events until a choice or a dismissal.
    int32 run()
    {
        // waitFor returns only what the match accepts; the rest goes to held_, so the frames see
        // no events from this loop while the menu is up.
        const xcb_window_t self = window_;
        while (!connection_->failed()) {
            xcb_generic_event_t* e = connection_->waitFor(
                [self](const xcb_generic_event_t* ev) {
                    switch (ev->response_type & 0x7F) {
                    case XCB_EXPOSE:
                        return reinterpret_cast<const xcb_expose_event_t*>(ev)->window == self;
                    case XCB_BUTTON_PRESS:
                    case XCB_BUTTON_RELEASE:
                    case XCB_MOTION_NOTIFY:
                        // Button and motion events keep this field at the same place, so one cast
                        // serves the three.
                        return reinterpret_cast<const xcb_button_press_event_t*>(ev)->event == self;
                    case XCB_KEY_PRESS:
                        return reinterpret_cast<const xcb_key_press_event_t*>(ev)->event == self;
                    // Other events of the popup, such as key releases, end in held_ too, and route
                    // drops them later because the popup is not registered with addWindow.
                    default:
                        return false;
                    }
                },
                1000);
            // The timeout only leads back to the check for a failed connection; the menu itself
            // stays up without limit.
            if (e == nullptr)
                continue;
            const int32 result = handle(e);
            std::free(e);
            if (result != kGoOn)
                return result;
        }
        // A lost connection counts as a dismissal.
        return -1;
    }

private:
    // Differs from -1, which means dismissed, and from item indexes, which start at 0.
    static constexpr int32 kGoOn = -2;

    static void setFont(cairo_t* cr)
    {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, kFontPx);
    }
    // The inverse of the placement in paint. With three per column of 68 pixels, (70, 20) gives 1
    // * 3 + 19 / 18 = 4. The border rows and the empty places after the last item give -1.
    int32 itemAt(int32 x, int32 y) const
    {
        if (x < 0 || y < 1 || x >= width_ || y >= height_ - 1)
            return -1;
        const int32 i = (x / columnWidth_) * perColumn_ + (y - 1) / kItemHeight;
        return i < int32(menu_.items.size()) ? i : -1;
    }
    // Accepts an index out of range, which the key handling relies on when it steps past either
    // end.
    bool choosable(int32 i) const
    {
        return i >= 0 && i < int32(menu_.items.size()) && menu_.items[size_t(i)].enabled;
    }
    void highlight(int32 i)
    {
        // Skipping an unchanged item avoids a full repaint for each small pointer move.
        if (i != highlighted_) {
            highlighted_ = i;
            paint();
        }
    }
    // The next choosable item from the highlighted one by step, or the highlighted one.
    int32 next(int32 step) const
    {
        const int32 n = int32(menu_.items.size());
        // With nothing highlighted the search starts at the first item going down and at the last
        // going up. It does not wrap: with item 1 disabled, down from 0 gives 2, and down from the
        // last item stays there.
        int32 i = highlighted_;
        for (int32 k = 0; k < n; ++k) {
            i = i < 0 ? (step > 0 ? 0 : n - 1) : i + step;
            if (i < 0 || i >= n)
                return highlighted_;
            if (choosable(i))
                return i;
        }
        return highlighted_;
    }
    int32 handle(const xcb_generic_event_t* e)
    {
        switch (e->response_type & 0x7F) {
        case XCB_EXPOSE:
            paint();
            return kGoOn;
        case XCB_MOTION_NOTIFY: {
            auto* m = reinterpret_cast<const xcb_motion_notify_event_t*>(e);
            const int32 i = itemAt(m->event_x, m->event_y);
            // Over a disabled item or an empty place the highlight is cleared.
            highlight(choosable(i) ? i : -1);
            return kGoOn;
        }
        // The pointer grab reports presses anywhere on the screen relative to the popup, so one
        // outside it has a negative coordinate or one past its size.
        case XCB_BUTTON_PRESS: {
            auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
            // A press outside the menu dismisses it.
            if (b->event_x < 0 || b->event_y < 0 || b->event_x >= width_ || b->event_y >= height_)
                return -1;
            return kGoOn;
        }
        case XCB_BUTTON_RELEASE: {
            // The release of the press that opened the menu lands outside it and means nothing.
            auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
            // The choice is made on release, so both a click and a drag onto an item work. Over a
            // disabled item the menu stays open.
            const int32 i = itemAt(b->event_x, b->event_y);
            return choosable(i) ? i : kGoOn;
        }
        case XCB_KEY_PRESS: {
            auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
            VstKeyCode key;
            if (!toKeyRecord(keys_->symbol(k->detail, k->state), k->state, key))
                return kGoOn;
            switch (key.virt) {
            case kVkEscape:
                return -1;
            case kVkReturn:
            case kVkEnter:
                // Return with nothing highlighted leaves the menu open.
                return choosable(highlighted_) ? highlighted_ : kGoOn;
            case kVkDown:
                highlight(next(1));
                return kGoOn;
            case kVkUp:
                highlight(next(-1));
                return kGoOn;
            case kVkRight:
            case kVkLeft: {
                // Along the row into the next column, when an item is there.
                const int32 step = key.virt == kVkRight ? perColumn_ : -perColumn_;
                // With seven items at three per column, right goes from 1 to 4; from 4 it would
                // reach 7, which is no item, so the highlight stays.
                if (choosable(highlighted_ + step))
                    highlight(highlighted_ + step);
                return kGoOn;
            }
            default:
                return kGoOn;
            }
        }
        default:
            return kGoOn;
        }
    }
    // Redraws the whole menu with a surface made for this call, from the items and highlighted_
    // alone.
    void paint()
    {
        xcb_connection_t* c = connection_->connection();
        cairo_surface_t* surface = connection_->createSurface(window_, visual_, width_, height_);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
        cairo_paint(cr);
        setFont(cr);
        for (int32 i = 0; i < int32(menu_.items.size()); ++i) {
            const PopupMenuItem& item = menu_.items[size_t(i)];
            // Integer division gives the column and the remainder the row: item 4 at three per
            // column is column 1, row 1, so x is 68 and y is 19.
            const double x = (i / perColumn_) * columnWidth_;
            const double y = 1 + (i % perColumn_) * kItemHeight;
            if (i == highlighted_) {
                cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
                cairo_rectangle(cr, x, y, columnWidth_, kItemHeight);
                cairo_fill(cr);
            }
            if (!item.enabled)
                cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
            else if (i == highlighted_)
                cairo_set_source_rgb(cr, 1, 1, 1);
            else
                cairo_set_source_rgb(cr, 0, 0, 0);
            if (item.checked) {
                cairo_set_line_width(cr, 1.5);
                // The tick spans 6 to 15 pixels from the column's left edge, clear of the text
                // that starts at 22. It takes the item's text colour set above.
                cairo_move_to(cr, x + kPad, y + kItemHeight / 2.0);
                cairo_line_to(cr, x + kPad + 3, y + kItemHeight / 2.0 + 4);
                cairo_line_to(cr, x + kPad + 9, y + 5);
                cairo_stroke(cr);
            }
            cairo_move_to(cr, x + kPad + kMarkWidth, y + kItemHeight - 5);
            cairo_show_text(cr, item.text.c_str());
        }
        // A line between the columns.
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_set_line_width(cr, 1);
        for (int32 k = 1; k < columns_; ++k) {
            // The half pixel centres a line of width 1 on one pixel column; on a whole number it
            // would blur over two.
            cairo_move_to(cr, k * columnWidth_ + 0.5, 2);
            cairo_line_to(cr, k * columnWidth_ + 0.5, height_ - 2);
        }
        cairo_rectangle(cr, 0.5, 0.5, width_ - 1, height_ - 1);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // Moves cairo's pending drawing into xcb's buffer, which the flush below then sends.
        // Events xcb reads meanwhile are picked up by the next waitFor, which looks at the queue
        // first.
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        xcb_flush(c);
    }

    X11Connection* connection_;
    // A reference, so the caller's menu must live as long as the popup.
    const PopupMenu& menu_;
    std::unique_ptr<KeyMap> keys_;
    xcb_window_t window_ = 0;
    xcb_visualtype_t* visual_ = nullptr;
    int32 perColumn_ = 1;
    int32 columns_ = 1;
    int32 columnWidth_ = 0;
    int32 width_ = 0;
    int32 height_ = 0;
    int32 highlighted_ = -1;
};

} // namespace

// Blocks until the menu closes and returns the index of the chosen item, or -1 when it was
// dismissed or could not be shown.
int32 X11FrameWindow::runPopupMenu(const PopupMenu& menu)
{
    if (!exists_ || menu.items.empty() || connection_->failed())
        return -1;
    PopupWindow popup(connection_, menu);
    // menu.at counts from the frame's corner, while the popup is a child of the root. With the
    // origin at 100, at.x of 50 and a centred menu 204 wide, x is 150 - 102 = 48.
    const qb::draw::Point origin = screenOrigin();
    int32 x = origin.x + menu.at.x;
    if (menu.centred)
        x -= popup.width() / 2;
    if (!popup.show(x, origin.y + menu.at.y))
        return -1;
    // The popup's destructor ends the grabs and removes the window after the result is taken,
    // before the caller gets it.
    return popup.run();
}

} // namespace Kolvarden::x11
