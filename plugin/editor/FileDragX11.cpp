// SPDX-License-Identifier: ISC
// The X11 side of FileDrag: an XDND (version 5) source with an X connection and a thread of its
// own. The host's GUI thread may ask for the dropped data synchronously (Qt does), so the answers
// must not wait for that thread; XCB also reports errors per request, where Xlib's error handler
// would be the host's. The editor's window keeps the pointer grab of the button press, so the drag
// follows the pointer by asking where it is rather than grabbing it.

#include "DragFileNames.h"
#include "FileDrag.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace brinmoor {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kOurVersion = 5;
constexpr uint32_t kOldestVersion = 3;
constexpr auto kSilence = std::chrono::milliseconds(1000); // a target quiet this long is given up
constexpr int kPollMilliseconds = 8;
constexpr int kMostWindowDepth = 64;
constexpr uint16_t kButton1Mask = XCB_BUTTON_MASK_1;
constexpr xcb_keysym_t kEscapeKeysym = 0xff1b;
// Glyphs of the X cursor font: a hand over a target that takes the file, a circle elsewhere.
constexpr uint16_t kAcceptGlyph = 60;
constexpr uint16_t kRefuseGlyph = 24;

enum Atom : int {
    kXdndAware,
    kXdndProxy,
    kXdndSelection,
    kXdndEnter,
    kXdndPosition,
    kXdndStatus,
    kXdndLeave,
    kXdndDrop,
    kXdndFinished,
    kXdndActionCopy,
    kTargets,
    kUriList,
    kTextPlainUtf8,
    kTextPlain,
    kAtomCount
};
constexpr const char* kAtomNames[kAtomCount] = {"XdndAware",
                                                "XdndProxy",
                                                "XdndSelection",
                                                "XdndEnter",
                                                "XdndPosition",
                                                "XdndStatus",
                                                "XdndLeave",
                                                "XdndDrop",
                                                "XdndFinished",
                                                "XdndActionCopy",
                                                "TARGETS",
                                                "text/uri-list",
                                                "text/plain;charset=utf-8",
                                                "text/plain"};

// The window the pointer is over that takes drops, and where its messages go.
struct Target {
    xcb_window_t window = XCB_NONE;
    xcb_window_t messages = XCB_NONE; // the window itself, or its proxy
    uint32_t version = 0;
};

class X11FileDrag final : public FileDrag {
  public:
    X11FileDrag(xcb_connection_t* connection, xcb_window_t editorWindow, const std::string& path)
        : c(connection), editor(editorWindow), uri(fileUriOf(path)) {}
    ~X11FileDrag() override {
        cancel();
        if (thread.joinable()) thread.join();
        xcb_disconnect(c);
    }

    bool prepare();
    void begin() {
        thread = std::thread([this] { run(); });
    }
    DragOutcome poll() override { return outcome.load(); }
    void cancel() override { cancelRequested.store(true); }

  private:
    //   phase     event                                       next      what is sent
    //   Moving    pointer over another window that takes it   Moving    Leave (old), Enter
    //   Moving    pointer moved, no Status awaited            Moving    Position
    //   Moving    Status                                      Moving    (the next Position may go)
    //   Moving    button up, target accepted                  Dropping  Drop
    //   Moving    button up, no target or it refused          done      Leave: NoTarget
    //   Moving    Escape or cancel()                          done      Leave: Cancelled
    //   Moving    no Status for a second                      Moving    the target counts as refusing
    //   Dropping  Finished                                    done      Delivered (NoTarget if refused)
    //   Dropping  no Finished for a second, or cancel()       done      Failed (the target may read it)
    enum class Phase { Moving, Dropping };

    void run();
    void step();
    void handleEvents();
    void handleClientMessage(const xcb_client_message_event_t& message);
    void answerSelectionRequest(const xcb_selection_request_event_t& request);
    void followPointer();
    void release();
    void finish(DragOutcome result);
    Target targetAt(int16_t x, int16_t y);
    bool readTarget(xcb_window_t window, Target& target);
    uint32_t windowProperty(xcb_window_t window, Atom name, xcb_atom_t type);
    void send(Atom type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4);
    void showCursor(bool accepting);
    bool askServerTime();
    void findEscapeKey();

    xcb_connection_t* c;
    xcb_window_t editor;
    std::string uri;
    xcb_window_t root = XCB_NONE;
    xcb_window_t source = XCB_NONE; // our own window: owns XdndSelection, receives the replies
    xcb_atom_t atoms[kAtomCount] = {};
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    xcb_cursor_t acceptCursor = XCB_NONE;
    xcb_cursor_t refuseCursor = XCB_NONE;
    xcb_keycode_t escapeKey = 0;
    bool keyboardGrabbed = false;

    // Drag thread only, once it runs.
    Phase phase = Phase::Moving;
    Target target;
    bool accepted = false;
    bool statusAwaited = false;
    bool targetSilent = false;
    bool released = false;
    bool positionDue = false;
    bool cursorAccepting = true; // so that the first showCursor(false) sets the refusing one
    int16_t pointerX = -1;
    int16_t pointerY = -1;
    Clock::time_point waitingSince;
    bool done = false;

    // Shared with the editor thread.
    std::atomic<DragOutcome> outcome{DragOutcome::Running};
    std::atomic<bool> cancelRequested{false};
    std::thread thread;
};

// Connection-wide setup, on the editor thread: a failure here means no drag at all.
bool X11FileDrag::prepare() {
    if (xcb_connection_has_error(c) != 0) return false;
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (int i = 0; i < kAtomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (int i = 0; i < kAtomCount; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        if (reply == nullptr) return false;
        atoms[i] = reply->atom;
        std::free(reply);
    }
    source = xcb_generate_id(c);
    const uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, events);
    if (!askServerTime()) return false;
    xcb_set_selection_owner(c, source, atoms[kXdndSelection], time);
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    acceptCursor = xcb_generate_id(c);
    refuseCursor = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, acceptCursor, font, font, kAcceptGlyph, kAcceptGlyph + 1, 0, 0, 0, 0xffff,
                            0xffff, 0xffff);
    xcb_create_glyph_cursor(c, refuseCursor, font, font, kRefuseGlyph, kRefuseGlyph + 1, 0, 0, 0, 0xffff,
                            0xffff, 0xffff);
    xcb_close_font(c, font);
    findEscapeKey();
    // Escape must reach the drag wherever the keyboard focus is; without the grab (another client
    // holds the keyboard) the editor's own key handling still cancels.
    xcb_grab_keyboard_reply_t* grab = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    keyboardGrabbed = grab != nullptr && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms[kXdndSelection]), nullptr);
    const bool owned = owner != nullptr && owner->owner == source;
    std::free(owner);
    return owned && xcb_connection_has_error(c) == 0;
}

// A server timestamp for the selection: the time of a property change on our own window.
bool X11FileDrag::askServerTime() {
    xcb_change_property(c, XCB_PROP_MODE_APPEND, source, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    const auto deadline = Clock::now() + kSilence;
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (found) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (found) return true;
        }
        pollfd waiting{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&waiting, 1, kPollMilliseconds);
    }
    return false;
}

void X11FileDrag::findEscapeKey() {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    if (map == nullptr) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int perKey = map->keysyms_per_keycode;
    for (int i = 0; perKey > 0 && i < xcb_get_keyboard_mapping_keysyms_length(map); ++i)
        if (syms[i] == kEscapeKeysym) {
            escapeKey = static_cast<xcb_keycode_t>(setup->min_keycode + i / perKey);
            break;
        }
    std::free(map);
}

void X11FileDrag::run() {
    showCursor(false);
    while (!done) {
        step();
        xcb_flush(c);
        if (xcb_connection_has_error(c) != 0)
            finish(phase == Phase::Dropping ? DragOutcome::Failed : DragOutcome::Cancelled);
        if (done) break;
        pollfd waiting{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&waiting, 1, kPollMilliseconds);
    }
    if (keyboardGrabbed) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    const uint32_t noCursor[] = {XCB_NONE}; // the editor's window never set one of its own
    xcb_change_window_attributes(c, editor, XCB_CW_CURSOR, noCursor);
    xcb_free_cursor(c, acceptCursor);
    xcb_free_cursor(c, refuseCursor);
    xcb_destroy_window(c, source);
    xcb_flush(c);
}

void X11FileDrag::step() {
    handleEvents();
    if (done) return;
    if (cancelRequested.load()) {
        if (phase == Phase::Dropping) {
            finish(DragOutcome::Failed); // dropped already: the target may be reading the file
            return;
        }
        if (target.window != XCB_NONE) send(kXdndLeave, 0, 0, 0, 0);
        finish(DragOutcome::Cancelled);
        return;
    }
    const bool quiet = Clock::now() - waitingSince > kSilence;
    if (phase == Phase::Dropping) {
        if (quiet) finish(DragOutcome::Failed);
        return;
    }
    if (statusAwaited && quiet) {
        statusAwaited = false;
        targetSilent = true;
        accepted = false;
        showCursor(false);
    }
    if (released)
        release();
    else
        followPointer();
}

void X11FileDrag::handleEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE:
            handleClientMessage(*reinterpret_cast<xcb_client_message_event_t*>(event));
            break;
        case XCB_SELECTION_REQUEST:
            answerSelectionRequest(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        case XCB_KEY_PRESS:
            if (reinterpret_cast<xcb_key_press_event_t*>(event)->detail == escapeKey && escapeKey != 0)
                cancelRequested.store(true);
            break;
        default:
            break;
        }
        std::free(event);
    }
}

void X11FileDrag::handleClientMessage(const xcb_client_message_event_t& message) {
    const uint32_t* d = message.data.data32;
    if (message.format != 32 || target.window == XCB_NONE || d[0] != target.window) return;
    if (message.type == atoms[kXdndStatus] && phase == Phase::Moving) {
        statusAwaited = false;
        accepted = (d[1] & 1) != 0;
        showCursor(accepted);
    } else if (message.type == atoms[kXdndFinished] && phase == Phase::Dropping) {
        // Version 5 says whether the drop was taken; older targets only say they are done.
        const bool taken = target.version < 5 || (d[1] & 1) != 0;
        finish(taken ? DragOutcome::Delivered : DragOutcome::NoTarget);
    }
}

// The file as a URI list (with its CRLF) or as text, and the list of what we offer.
void X11FileDrag::answerSelectionRequest(const xcb_selection_request_event_t& request) {
    xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    if (request.selection != atoms[kXdndSelection] || request.owner != source) {
        property = XCB_NONE;
    } else if (request.target == atoms[kTargets]) {
        const xcb_atom_t offered[] = {atoms[kTargets], atoms[kUriList], atoms[kTextPlainUtf8],
                                      atoms[kTextPlain]};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 4,
                            offered);
    } else if (request.target == atoms[kUriList] || request.target == atoms[kTextPlainUtf8] ||
               request.target == atoms[kTextPlain]) {
        const std::string data = request.target == atoms[kUriList] ? uri + "\r\n" : uri;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                            static_cast<uint32_t>(data.size()), data.data());
    } else {
        property = XCB_NONE;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
}

void X11FileDrag::followPointer() {
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (pointer == nullptr) return;
    const int16_t x = pointer->root_x;
    const int16_t y = pointer->root_y;
    const bool buttonDown = (pointer->mask & kButton1Mask) != 0;
    std::free(pointer);
    if (!buttonDown) {
        released = true;
        release();
        return;
    }
    const bool moved = x != pointerX || y != pointerY;
    pointerX = x;
    pointerY = y;
    if (moved) {
        const Target under = targetAt(x, y);
        if (under.window != target.window) {
            if (target.window != XCB_NONE) send(kXdndLeave, 0, 0, 0, 0);
            target = under;
            accepted = statusAwaited = targetSilent = false;
            showCursor(false);
            if (target.window != XCB_NONE)
                send(kXdndEnter, target.version << 24, atoms[kUriList], atoms[kTextPlainUtf8],
                     atoms[kTextPlain]);
        }
        positionDue = target.window != XCB_NONE;
    }
    // The next Position only after the previous one's Status.
    if (positionDue && !statusAwaited && !targetSilent) {
        send(kXdndPosition, 0,
             (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y), time,
             atoms[kXdndActionCopy]);
        positionDue = false;
        statusAwaited = true;
        waitingSince = Clock::now();
    }
}

// The button is up: drop where a target took it (after its answer to the last Position).
void X11FileDrag::release() {
    if (statusAwaited) return;
    if (target.window != XCB_NONE && accepted && !targetSilent) {
        send(kXdndDrop, 0, time, 0, 0);
        phase = Phase::Dropping;
        waitingSince = Clock::now();
        return;
    }
    if (target.window != XCB_NONE) send(kXdndLeave, 0, 0, 0, 0);
    finish(DragOutcome::NoTarget);
}

void X11FileDrag::finish(DragOutcome result) {
    done = true;
    outcome.store(result);
}

// Down from the root to the window under the pointer: the first that takes drops (itself or
// through its proxy) is the target, unless the pointer is over the editor, which takes nothing.
Target X11FileDrag::targetAt(int16_t x, int16_t y) {
    Target found;
    xcb_window_t window = root;
    for (int depth = 0; depth < kMostWindowDepth && window != XCB_NONE; ++depth) {
        if (window == editor) return Target();
        if (found.window == XCB_NONE && window != root) readTarget(window, found);
        xcb_translate_coordinates_reply_t* below =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, window, x, y), nullptr);
        const xcb_window_t child = below != nullptr ? below->child : XCB_NONE;
        std::free(below);
        window = child;
    }
    return found;
}

bool X11FileDrag::readTarget(xcb_window_t window, Target& target) {
    xcb_window_t messages = window;
    const uint32_t proxy = windowProperty(window, kXdndProxy, XCB_ATOM_WINDOW);
    // A proxy counts only when it names itself as its own proxy.
    if (proxy != 0 && windowProperty(proxy, kXdndProxy, XCB_ATOM_WINDOW) == proxy) messages = proxy;
    const uint32_t version = windowProperty(messages, kXdndAware, XCB_ATOM_ATOM);
    if (version < kOldestVersion) return false;
    target.window = window;
    target.messages = messages;
    target.version = std::min(version, kOurVersion);
    return true;
}

// The first 32-bit value of a window's property of that type; 0 when it has none.
uint32_t X11FileDrag::windowProperty(xcb_window_t window, Atom name, xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atoms[name], type, 0, 1), nullptr);
    uint32_t value = 0;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    std::free(reply);
    return value;
}

void X11FileDrag::send(Atom type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target.window;
    message.type = atoms[type];
    message.data.data32[0] = source;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    message.data.data32[4] = d4;
    xcb_send_event(c, 0, target.messages, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
}

// Shown by the editor's window, which holds the pointer grab: its cursor is the one seen anywhere.
void X11FileDrag::showCursor(bool accepting) {
    if (accepting == cursorAccepting) return;
    cursorAccepting = accepting;
    const uint32_t cursor[] = {accepting ? acceptCursor : refuseCursor};
    xcb_change_window_attributes(c, editor, XCB_CW_CURSOR, cursor);
}

} // namespace

std::unique_ptr<FileDrag> startFileDrag(const FileDragRequest& request, DragStart& start) {
    start = DragStart::Failed;
    if (request.nativeWindow == 0 || request.path.empty()) return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto drag = std::make_unique<X11FileDrag>(connection, static_cast<xcb_window_t>(request.nativeWindow),
                                              request.path);
    if (!drag->prepare()) return nullptr;
    drag->begin();
    start = DragStart::Started;
    return drag;
}

// The drag runs on a thread of its own: startFileDrag never holds one.
DragOutcome cancelDragRunningHere() {
    return DragOutcome::Running;
}

int dragThresholdX() {
    return 6;
}

int dragThresholdY() {
    return 6;
}

} // namespace brinmoor
