/*
 * Opens a plain X11 window that a plug-in editor can embed itself in, and drives it through XCB:
 * pointer input goes out through XTEST, pictures come back as images and key events as records.
 * create() makes the connection and the window, and the destructor ends both. Calls that send
 * requests without a reply finish with sync(), which waits for the server and drains the event
 * queue through keep(); keep() stores keys until takeKeys() collects them. Once destroy() has
 * zeroed window_, the calls that check it do nothing.
 */
#include "testhost/X11HostWindow.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "sdk/gui/X11Keys.h"

namespace qb::testhost {

namespace {
// Frees an XCB reply at scope end; XCB hands replies over as malloc memory, and a null one from a
// failed request is harmless. Must not be copied, or the block would be freed twice.
template <class T> struct Reply {
    T* p;
    ~Reply() { std::free(p); }
};
constexpr const char* kDefaultTitle = "qb318-testhost editor";
} // namespace

X11HostWindow::X11HostWindow() = default;

std::unique_ptr<X11HostWindow> X11HostWindow::create(int width, int height, std::string& error)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "no X display: set DISPLAY, or run under xvfb-run";
        return nullptr;
    }
    // Held from here on so that an early return runs the destructor; a connection that failed to
    // open must be disconnected too.
    std::unique_ptr<X11HostWindow> w(new X11HostWindow);
    int screenNumber = 0;
    w->connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(w->connection_)) {
        error = std::string("cannot open the X display ") + display;
        return nullptr;
    }
    // Cached by the connection, which owns it, so it must not be freed or put in a Reply.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(w->connection_, &xcb_test_id);
    if (!xtest || !xtest->present) {
        error = "the X server has no XTEST extension for pointer input";
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(w->connection_));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;
    w->root_ = screen->root;
    w->window_ = xcb_generate_id(w->connection_);
    w->width_ = width;
    w->height_ = height;
    // Keys come to the host's window, which hands them to the editor view; the editor's own
    // windows take none.
    const uint32_t values[] = { screen->black_pixel,
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE };
    xcb_create_window(w->connection_, XCB_COPY_FROM_PARENT, w->window_, w->root_, 0, 0, uint16_t(width),
        uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Made before setTitle(), whose sync() already feeds events to keep(), where keys are dropped
    // without a reader.
    w->keyReader_ = std::make_unique<Kolvarden::x11::KeyReader>(w->connection_);
    w->setTitle(kDefaultTitle);
    xcb_map_window(w->connection_, w->window_);
    w->sync();
    return w;
}

X11HostWindow::~X11HostWindow()
{
    if (!connection_)
        return;
    destroy();
    xcb_disconnect(connection_);
}

void* X11HostWindow::parentHandle() const
{
    return reinterpret_cast<void*>(uintptr_t(window_));
}

void X11HostWindow::resize(int width, int height)
{
    if (!window_)
        return;
    width_ = width;
    height_ = height;
    // Values must follow the order of the mask bits, width before height.
    const uint32_t values[] = { uint32_t(width), uint32_t(height) };
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    sync();
}

void X11HostWindow::setTitle(const std::string& title)
{
    title_ = title;
    if (!window_)
        return;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
        uint32_t(title.size()), title.data());
    sync();
}

void X11HostWindow::keep(xcb_generic_event_t* event) const
{
    // The top bit marks events sent by a client with SendEvent; masking it lets those keys count
    // as well.
    const uint8_t type = event->response_type & 0x7F;
    if ((type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) && keyReader_) {
        auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
        Kolvarden::VstKeyCode record;
        if (keyReader_->read(e, type == XCB_KEY_PRESS, record))
            keys_.push_back({ char16_t(record.character), int16_t(record.virt), int16_t(record.modifier),
                type == XCB_KEY_PRESS });
    }
    std::free(event);
}

std::vector<HostKey> X11HostWindow::takeKeys()
{
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_))
        keep(e);
    return std::exchange(keys_, {});
}

void X11HostWindow::destroy()
{
    if (!window_)
        return;
    xcb_destroy_window(connection_, window_);
    window_ = 0;
    sync();
}

int X11HostWindow::childCount() const
{
    if (!window_)
        return 0;
    Reply<xcb_query_tree_reply_t> tree { xcb_query_tree_reply(
        connection_, xcb_query_tree(connection_, window_), nullptr) };
    return tree.p ? xcb_query_tree_children_length(tree.p) : 0;
}

qb::draw::Image X11HostWindow::screenshot() const
{
    if (!window_)
        return {};
    Reply<xcb_get_image_reply_t> reply { xcb_get_image_reply(connection_,
        xcb_get_image(
            connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0, uint16_t(width_), uint16_t(height_), ~0u),
        nullptr) };
    // A 24-bit window comes as 32-bit pixels in the server's (little-endian) order: B, G, R, pad.
    if (!reply.p || reply.p->depth < 24 || xcb_get_image_data_length(reply.p) < width_ * height_ * 4)
        return {};
    qb::draw::Image image(width_, height_);
    const uint8_t* data = xcb_get_image_data(reply.p);
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = image.row(y);
        // Rows have no padding at four bytes a pixel, so row y starts at y * width * 4.
        std::memcpy(row, data + size_t(y) * size_t(width_) * 4, size_t(width_) * 4);
        // The pad byte carries no alpha, so it is forced opaque: 0x00E68C1E becomes 0xFFE68C1E.
        for (int x = 0; x < width_; ++x)
            row[x] |= 0xFF000000u;
    }
    image.markDirty();
    return image;
}

void X11HostWindow::movePointer(int x, int y)
{
    if (!window_)
        return;
    // XTEST motion takes positions on the root window, so the point is translated first; detail 0
    // makes it absolute.
    Reply<xcb_translate_coordinates_reply_t> at { xcb_translate_coordinates_reply(connection_,
        xcb_translate_coordinates(connection_, window_, root_, int16_t(x), int16_t(y)), nullptr) };
    if (!at.p)
        return;
    xcb_test_fake_input(
        connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, at.p->dst_x, at.p->dst_y, 0);
    sync();
}

// Acts wherever the pointer is now, so movePointer() comes first.
void X11HostWindow::pressButton(int button)
{
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11HostWindow::releaseButton(int button)
{
    xcb_test_fake_input(
        connection_, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11HostWindow::sync() const
{
    // The server handles a connection's requests in order, so this reply shows that the earlier
    // ones are done; its content is of no interest.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // Of its own window's events the host keeps only the keys.
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_))
        keep(e);
}

} // namespace qb::testhost
