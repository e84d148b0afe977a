// SPDX-License-Identifier: ISC
#include "TopLevelWindow.h"
#include "XcbAtom.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace brinmoor {

namespace {

// On a connection of its own, like the file drag: a window that vanished meanwhile is an error
// reply here, never a call into the host's own X error handler.
bool hasProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool present = reply != nullptr && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return present;
}

} // namespace

uint64_t topLevelWindowOf(uint64_t nativeWindow) {
    if (nativeWindow == 0) return 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return nativeWindow;
    }
    const xcb_atom_t wmState = xcbAtomNamed(c, "WM_STATE");
    auto window = static_cast<xcb_window_t>(nativeWindow);
    xcb_window_t managed = XCB_WINDOW_NONE;
    // Up to the child of the root; a reparenting window manager's frame sits between the client
    // window and the root, so the client is the highest ancestor carrying WM_STATE.
    for (int depth = 0; depth < 64; ++depth) {
        if (wmState != XCB_ATOM_NONE && hasProperty(c, window, wmState)) managed = window;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (tree == nullptr) break;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == XCB_WINDOW_NONE || parent == root) break;
        window = parent;
    }
    xcb_disconnect(c);
    return managed != XCB_WINDOW_NONE ? managed : window;
}

} // namespace brinmoor
