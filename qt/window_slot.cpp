#include "qt/window_slot.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace quellon {
namespace {

// More copies than this share the last number's place.
constexpr int kMaxSlots = 64;

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

// Each number is an X selection, QUELLON_WINDOW_N, owned by a small unmapped
// window of this copy's connection: the X server drops the ownership when the
// connection closes, so a copy that crashed leaves its number free, and
// copies on other displays never count.
int takeWindowSlot() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) return 0;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen == nullptr) return 0;
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Two copies that start together must not both take a free number.
    xcb_grab_server(c);
    int slot = 0;
    for (; slot < kMaxSlots - 1; ++slot) {
        const std::string name = "QUELLON_WINDOW_" + std::to_string(slot);
        const Owned<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
                                  nullptr),
            &std::free);
        if (atom == nullptr) break;
        const Owned<xcb_get_selection_owner_reply_t> held(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
        if (held != nullptr && held->owner == XCB_NONE) {
            xcb_set_selection_owner(c, owner, atom->atom, XCB_CURRENT_TIME);
            break;
        }
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    return slot;
}

}  // namespace quellon
