// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace brinmoor {

// An atom by name on the editor's own XCB connections (X11 only); XCB_ATOM_NONE when the server
// did not answer. Waits for the reply: call it outside the idle callback's polling.
inline xcb_atom_t xcbAtomNamed(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace brinmoor
