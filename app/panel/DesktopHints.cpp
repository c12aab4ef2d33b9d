#include "panel/DesktopHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <optional>
#include <cstring>

#include <xcb/xcb.h>

namespace doduvadiv::app::DesktopHints {

namespace {
xcb_connection_t *connection() {
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}
// A window's 32-bit property of one item, if it has one.
std::optional<uint32_t> cardinal(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    std::optional<uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    free(reply);
    return value;
}
} // namespace

void showOnAllDesktops(QWidget *window) {
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return;
    const uint32_t all = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    // A mapped window is moved by asking the window manager.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = desktop;
    event.data.data32[0] = all;
    event.data.data32[1] = 1; // from an application
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen)
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

bool compositing() {
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_atom_t owner = atom(c, "_NET_WM_CM_S0");
    if (owner == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, owner), nullptr);
    const bool running = reply && reply->owner != XCB_NONE;
    free(reply);
    return running;
}

bool pressNoKey(QWindow *window) {
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    const auto id = xcb_window_t(window->winId());
    // Qt marks the window with its user's last input time at each press (on a
    // window of its own where the manager asks for one), and marks it again
    // with this key's: the same time leaves the window manager's view alone.
    const xcb_atom_t userTime = atom(c, "_NET_WM_USER_TIME");
    const xcb_atom_t userTimeWindow = atom(c, "_NET_WM_USER_TIME_WINDOW");
    if (userTime == XCB_ATOM_NONE)
        return false;
    const std::optional<uint32_t> holder = userTimeWindow == XCB_ATOM_NONE ? std::nullopt : cardinal(c, id, userTimeWindow);
    const std::optional<uint32_t> time = cardinal(c, holder.value_or(id), userTime);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!time || *time == XCB_CURRENT_TIME || !screen)
        return false;
    xcb_key_press_event_t event{};
    event.response_type = XCB_KEY_PRESS;
    event.detail = 0; // below every keyboard's codes: no symbol, no text
    event.time = *time;
    event.root = screen->root;
    event.event = id;
    event.child = XCB_NONE;
    event.same_screen = 1;
    xcb_send_event(c, 0, id, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

} // namespace doduvadiv::app::DesktopHints
