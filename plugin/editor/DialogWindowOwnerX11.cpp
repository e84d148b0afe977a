// SPDX-License-Identifier: ISC
// The X11 side of DialogWindowOwner, on an X connection of its own: a window that vanishes is an
// error reply here, never a call into the host's X error handler. Each step sends its requests and
// takes their replies in later steps, so the idle callback never waits for the display.

#include "DialogWindowOwner.h"
#include "XcbAtom.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply: a reply taken only once it is there

#include <chrono>
#include <cstdlib>

namespace brinmoor {

namespace {

using Clock = std::chrono::steady_clock;

// GTK shows its window in well under a second on an idle desktop, in seconds on a loaded one; a
// program whose window never shows here (another display, no X11 toolkit) is not looked for forever.
constexpr auto kGiveUpAfter = std::chrono::seconds(10);
constexpr auto kLookEvery = std::chrono::milliseconds(100);
// The newest windows only: the dialog is among the last mapped, and each look stays small.
constexpr uint32_t kMostWindows = 256;
constexpr uint32_t kMostListed = 4096;

// True once the request is answered, with `reply` null after an error (a window gone meanwhile).
bool answered(xcb_connection_t* c, unsigned int sequence, void*& reply) {
    xcb_generic_error_t* error = nullptr;
    reply = nullptr;
    if (xcb_poll_for_reply(c, sequence, &reply, &error) == 0) return false;
    std::free(error);
    return true;
}

enum class Asked { Pid, Owner, Attributes };

struct Question {
    unsigned int sequence;
    Asked what;
    std::size_t window;
};

class X11DialogWindowOwner final : public DialogWindowOwner {
  public:
    X11DialogWindowOwner(xcb_connection_t* connection, xcb_window_t rootWindow, xcb_window_t ownerWindow,
                         int64_t pid)
        : c(connection), root(rootWindow), owner(ownerWindow), processId(pid),
          clientList(xcbAtomNamed(c, "_NET_CLIENT_LIST")), wmPid(xcbAtomNamed(c, "_NET_WM_PID")),
          giveUpAt(Clock::now() + kGiveUpAfter), nextLook(Clock::now()) {}

    ~X11DialogWindowOwner() override { xcb_disconnect(c); }

    X11DialogWindowOwner(const X11DialogWindowOwner&) = delete;
    X11DialogWindowOwner& operator=(const X11DialogWindowOwner&) = delete;

    bool step() override {
        if (done) return false;
        const Clock::time_point now = Clock::now();
        if (xcb_connection_has_error(c) != 0 || now >= giveUpAt || wmPid == XCB_ATOM_NONE) {
            done = true;
            return false;
        }
        if (phase == Phase::Resting && now >= nextLook)
            askForWindows();
        else if (phase == Phase::Listing)
            takeClientList();
        else if (phase == Phase::Tree)
            takeRootChildren();
        else if (phase == Phase::Asking)
            takeAnswers();
        return !done;
    }

  private:
    enum class Phase { Resting, Listing, Tree, Asking };

    // The window manager's list of the windows it manages: with a reparenting manager the root's
    // children are its frames, not the programs' windows.
    void askForWindows() {
        listAsked = xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, kMostListed).sequence;
        xcb_flush(c);
        phase = Phase::Listing;
    }

    void takeClientList() {
        void* reply = nullptr;
        if (!answered(c, listAsked, reply)) return;
        auto* list = static_cast<xcb_get_property_reply_t*>(reply);
        if (list != nullptr && list->type == XCB_ATOM_WINDOW && list->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            askAbout(ids, static_cast<uint32_t>(xcb_get_property_value_length(list)) / 4);
            std::free(list);
            return;
        }
        std::free(list);
        // No window manager that lists its windows: the top-level windows are the root's children.
        treeAsked = xcb_query_tree(c, root).sequence;
        xcb_flush(c);
        phase = Phase::Tree;
    }

    void takeRootChildren() {
        void* reply = nullptr;
        if (!answered(c, treeAsked, reply)) return;
        auto* tree = static_cast<xcb_query_tree_reply_t*>(reply);
        if (tree != nullptr)
            askAbout(xcb_query_tree_children(tree),
                     static_cast<uint32_t>(xcb_query_tree_children_length(tree)));
        else
            rest();
        std::free(tree);
    }

    void askAbout(const xcb_window_t* ids, uint32_t count) {
        const uint32_t first = count > kMostWindows ? count - kMostWindows : 0;
        seen.clear();
        questions.clear();
        next = 0;
        for (uint32_t i = first; i < count; ++i) {
            const std::size_t index = seen.size();
            seen.push_back(ProgramWindow{ids[i]});
            questions.push_back(
                {xcb_get_property(c, 0, ids[i], wmPid, XCB_ATOM_CARDINAL, 0, 1).sequence, Asked::Pid, index});
            questions.push_back(
                {xcb_get_property(c, 0, ids[i], XCB_ATOM_WM_TRANSIENT_FOR, XCB_GET_PROPERTY_TYPE_ANY, 0, 1)
                     .sequence,
                 Asked::Owner, index});
            questions.push_back({xcb_get_window_attributes(c, ids[i]).sequence, Asked::Attributes, index});
        }
        xcb_flush(c);
        phase = Phase::Asking;
    }

    void takeAnswers() {
        while (next < questions.size()) {
            void* reply = nullptr;
            if (!answered(c, questions[next].sequence, reply)) return;
            record(questions[next], reply);
            std::free(reply);
            ++next;
        }
        decide();
    }

    void record(const Question& question, void* reply) {
        if (reply == nullptr) return;
        ProgramWindow& w = seen[question.window];
        if (question.what == Asked::Attributes) {
            w.viewable =
                static_cast<xcb_get_window_attributes_reply_t*>(reply)->map_state == XCB_MAP_STATE_VIEWABLE;
            return;
        }
        auto* property = static_cast<xcb_get_property_reply_t*>(reply);
        if (property->type == XCB_ATOM_NONE) return;
        if (question.what == Asked::Owner)
            w.hasOwner = true;
        else if (property->format == 32 && xcb_get_property_value_length(property) >= 4)
            w.processId = *static_cast<const uint32_t*>(xcb_get_property_value(property));
    }

    // Named once; a window manager reads a WM_TRANSIENT_FOR set after the window is shown when the
    // property changes.
    void decide() {
        const ProgramWindowChoice choice = chooseProgramWindow(seen, processId);
        if (choice.step == ProgramWindowStep::NameOwner) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(choice.window),
                                XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
            xcb_flush(c);
        }
        if (choice.step == ProgramWindowStep::KeepLooking)
            rest();
        else
            done = true;
    }

    void rest() {
        phase = Phase::Resting;
        nextLook = Clock::now() + kLookEvery;
    }

    xcb_connection_t* c;
    const xcb_window_t root;
    const xcb_window_t owner;
    const int64_t processId;
    const xcb_atom_t clientList;
    const xcb_atom_t wmPid;
    const Clock::time_point giveUpAt;
    Clock::time_point nextLook;
    Phase phase = Phase::Resting;
    bool done = false;
    unsigned int listAsked = 0;
    unsigned int treeAsked = 0;
    std::vector<ProgramWindow> seen;
    std::vector<Question> questions;
    std::size_t next = 0;
};

} // namespace

std::unique_ptr<DialogWindowOwner> watchDialogWindow(uint64_t ownerWindow, int64_t processId) {
    if (ownerWindow == 0 || processId <= 0) return nullptr;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<X11DialogWindowOwner>(c, screens.data->root,
                                                  static_cast<xcb_window_t>(ownerWindow), processId);
}

} // namespace brinmoor
