// SPDX-License-Identifier: ISC
// A window that says it takes drops (XdndAware) and then never answers: the drag test's target
// that stops answering. It prints its window id, then one line of counts each time a drag message
// arrives ("enter N position N leave N drop N"), and exits when its standard input closes.
//
//   silent-drop-target X Y WIDTH HEIGHT

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Interns one atom with a blocking round trip; a missing reply yields XCB_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

// The four arguments are the window's position and size, read with atoi and narrowed to X's 16-bit
// fields.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // Exit status 1 for a failed connection lets the script tell it apart from the usage error's
    // 2.
    if (xcb_connection_has_error(c) != 0) return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(std::atoi(argv[1])),
                      static_cast<int16_t>(std::atoi(argv[2])), static_cast<uint16_t>(std::atoi(argv[3])),
                      static_cast<uint16_t>(std::atoi(argv[4])), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const char title[] = "silent drop target";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    const uint32_t version = 5;
    // XdndAware holds one 32-bit atom-typed value, the protocol version 5; drag sources look for
    // this property, yet nothing below ever sends XdndStatus or XdndFinished back.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "XdndAware"), XCB_ATOM_ATOM, 32, 1,
                        &version);
    xcb_map_window(c, window);
    // The flush makes sure the create, name and map requests have left for the server before the
    // script reads the id.
    xcb_flush(c);
    // The script uses this id to find the window; stdout is flushed because a pipe would otherwise
    // hold the line back.
    std::printf("%u\n", window);
    std::fflush(stdout);

    const char* const names[] = {"XdndEnter", "XdndPosition", "XdndLeave", "XdndDrop"};
    xcb_atom_t atoms[4];
    for (int i = 0; i < 4; ++i)
        atoms[i] = intern(c, names[i]);
    int counts[4] = {};
    // Slot 0 wakes on X traffic, slot 1 on the script's input or on its closing.
    pollfd waiting[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (xcb_connection_has_error(c) == 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The high bit of response_type marks events sent by another client, which is how Xdnd
            // messages arrive, so it is masked off before the comparison.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                for (int i = 0; i < 4; ++i)
                    if (message->type == atoms[i]) ++counts[i];
                std::printf("enter %d position %d leave %d drop %d\n", counts[0], counts[1], counts[2],
                            counts[3]);
                std::fflush(stdout);
            }
            std::free(event);
        }
        // The 100 ms timeout bounds how long queued X events wait; text on stdin is read and
        // discarded, and only end of input or a read error stops the loop.
        if (::poll(waiting, 2, 100) > 0 && (waiting[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
        }
    }
    xcb_disconnect(c);
    return 0;
}
