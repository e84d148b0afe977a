// SPDX-License-Identifier: ISC
// A small host for the editor's window tests: one plug-in instance driven through DPF's own
// exporters, with its editor window open. It reads commands on standard input and keeps a
// snapshot of what the processor holds in a file, so a script can click the real window with
// synthetic X events and check what reached the processor.
//
//   editor-window-host SNAPSHOT_FILE [--embed]
//   --embed: the editor is embedded, as a DAW shows it, in a top-level window of the host's
//   ("Anfitrion de prueba"), beside a second one ("Otra ventana"); the snapshot names the three
//   windows (toplevel, other, editor).
//   commands: "state KEY VALUE", "param INDEX VALUE", "env NAME VALUE" (set in this process, as a
//   user's session would have it: PATH, HOME, XDG_MUSIC_DIR), "quit"

#include "BrinmoorUI.h"
#include "DistrhoPluginInternal.hpp"
#include "DistrhoUIInternal.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <xcb/xcb.h>

// The window the exporter creates, caught on its way (the program links with
// --wrap=_ZN7DISTRHO8createUIEv), so the snapshot can hold its status line.
extern "C" DISTRHO::UI* __real__ZN7DISTRHO8createUIEv();
namespace {
DISTRHO::BrinmoorUI* createdWindow = nullptr;
}
extern "C" DISTRHO::UI* __wrap__ZN7DISTRHO8createUIEv() {
    DISTRHO::UI* ui = __real__ZN7DISTRHO8createUIEv();
    createdWindow = dynamic_cast<DISTRHO::BrinmoorUI*>(ui);
    return ui;
}

START_NAMESPACE_DISTRHO

namespace {

constexpr uint32_t kBlockFrames = 512;
constexpr double kSampleRate = 48000.0;
// No scale of the host's own: the framework's applies (DPF_SCALE_FACTOR, else the display's).
constexpr double kFrameworksScale = 0.0;

// The host's own top-level windows when it embeds the editor, as a DAW's plug-in window holds it.
class HostWindows {
  public:
    explicit HostWindows(bool embed) {
        if (!embed) return;
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) != 0) return;
        toplevel = create("Anfitrion de prueba", 0, 0, 1000, 720);
        other = create("Otra ventana", 1050, 0, 400, 300);
    }
    ~HostWindows() {
        if (connection != nullptr) xcb_disconnect(connection);
    }
    HostWindows(const HostWindows&) = delete;
    HostWindows& operator=(const HostWindows&) = delete;

    bool open() const { return toplevel != 0; }

    xcb_connection_t* connection = nullptr;
    xcb_window_t toplevel = 0;
    xcb_window_t other = 0;

  private:
    xcb_window_t create(const std::string& name, int16_t x, int16_t y, uint16_t width, uint16_t height) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t w = xcb_generate_id(connection);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, w, screen->root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(name.size()), name.data());
        xcb_map_window(connection, w);
        waitForServer(connection);
        return w;
    }
    // Waits until the server has handled every request sent so far.
    static void waitForServer(xcb_connection_t* c) {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

class WindowHost {
  public:
    WindowHost(std::string snapshot, bool embed)
        : snapshotPath(std::move(snapshot)), windows(embed),
          plugin(announce(this), nullptr, &requestParameterChange, &acceptStateUpdate),
          ui(this, windows.toplevel, kSampleRate, &editParameter, &setParameterFromUi, &setStateFromUi,
             nullptr, nullptr, nullptr, nullptr, plugin.getInstancePointer(), kFrameworksScale) {
        d_nextBufferSize = 0;
        d_nextSampleRate = 0.0;
        plugin.activate();
        for (uint32_t i = 0; i < plugin.getParameterCount(); ++i) {
            lastValues.push_back(plugin.getParameterValue(i));
            ui.parameterChanged(i, lastValues.back());
        }
        left.assign(kBlockFrames, 0.0f);
        right.assign(kBlockFrames, 0.0f);
    }

    ~WindowHost() { plugin.deactivateIfNeeded(); }

    int exec() {
        // Milestones in the host's log, for a window test that finds no window.
        std::fprintf(stderr, "editor-window-host: plug-in and editor created\n");
        ui.setWindowTitle("Brinmoor Assistant");
        ui.setWindowVisible(true);
        std::fprintf(stderr, "editor-window-host: window shown\n");
        while (!quitting) {
            readCommands();
            runBlock();
            forwardParameters();
            writeSnapshot();
            if (!ui.plugin_idle()) break;
            usleep(10000);
        }
        return 0;
    }

  private:
    static void* announce(void* self) {
        d_nextBufferSize = kBlockFrames;
        d_nextSampleRate = kSampleRate;
        d_nextCanRequestParameterValueChanges = true;
        return self;
    }

    // As a host does: take the value the processor asks for; the window hears of it at the next idle.
    static bool requestParameterChange(void* ptr, uint32_t index, float value) {
        static_cast<WindowHost*>(ptr)->plugin.setParameterValue(index, value);
        return true;
    }
    static bool acceptStateUpdate(void*, const char*, const char*) { return true; }

    static void editParameter(void* ptr, uint32_t index, bool started) {
        auto* self = static_cast<WindowHost*>(ptr);
        self->gestures.push_back((started ? "+" : "-") + std::to_string(index));
    }
    static void setParameterFromUi(void* ptr, uint32_t index, float value) {
        auto* self = static_cast<WindowHost*>(ptr);
        self->plugin.setParameterValue(index, value);
        self->lastValues[index] = self->plugin.getParameterValue(index);
    }
    static void setStateFromUi(void* ptr, const char* key, const char* value) {
        static_cast<WindowHost*>(ptr)->plugin.setState(key, value);
    }

    void readCommands() {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        while (::poll(&in, 1, 0) > 0 && (in.revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[4096];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                quitting = true; // the driving script went away
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            execute(line);
        }
    }

    void execute(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "quit") {
            quitting = true;
        } else if (verb == "state") {
            std::string key;
            words >> key;
            std::string value;
            std::getline(words >> std::ws, value);
            plugin.setState(key.c_str(), value.c_str());
        } else if (verb == "env") {
            std::string name;
            words >> name;
            std::string value;
            std::getline(words >> std::ws, value);
            if (!name.empty()) ::setenv(name.c_str(), value.c_str(), 1);
        } else if (verb == "param") {
            uint32_t index = 0;
            float value = 0.0f;
            if (words >> index >> value && index < plugin.getParameterCount()) {
                plugin.setParameterValue(index, value);
                lastValues[index] = plugin.getParameterValue(index);
                ui.parameterChanged(index, lastValues[index]);
            }
        }
    }

    void runBlock() {
        float* outputs[2] = {left.data(), right.data()};
        plugin.run(nullptr, outputs, kBlockFrames, nullptr, 0);
    }

    // What the processor changed by itself (outputs, key, tempo, play...) reaches the window.
    void forwardParameters() {
        for (uint32_t i = 0; i < plugin.getParameterCount(); ++i) {
            const float value = plugin.getParameterValue(i);
            if (value != lastValues[i]) {
                lastValues[i] = value;
                ui.parameterChanged(i, value);
            }
        }
    }

    void writeSnapshot() {
        std::ostringstream out;
        for (uint32_t i = 0; i < plugin.getParameterCount(); ++i)
            out << "param " << i << ' ' << plugin.getParameterValue(i) << '\n';
        out << "locks " << plugin.getStateValue("locks").buffer() << '\n';
        out << "source " << plugin.getStateValue("source").buffer() << '\n';
        out << "info " << plugin.getStateValue("info").buffer() << '\n';
        // Multi-line texts travel on one line, their line feeds written as '|'.
        std::string view = plugin.getStateValue("view").buffer();
        for (char& c : view)
            if (c == '\n') c = '|';
        out << "view " << view << '\n';
        if (createdWindow != nullptr) {
            out << "statusline " << createdWindow->statusLineText() << '\n';
            out << "drag " << createdWindow->dragText() << '\n';
        }
        if (windows.open()) {
            out << "toplevel " << windows.toplevel << '\n';
            out << "other " << windows.other << '\n';
            out << "editor " << ui.getNativeWindowHandle() << '\n';
        }
        out << "gestures";
        for (const std::string& g : gestures)
            out << ' ' << g;
        out << '\n';
        const std::string text = out.str();
        if (text == lastSnapshot) return;
        lastSnapshot = text;
        const std::string temporary = snapshotPath + ".tmp";
        if (FILE* f = std::fopen(temporary.c_str(), "w")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
            std::rename(temporary.c_str(), snapshotPath.c_str());
        }
    }

    std::string snapshotPath;
    HostWindows windows;
    PluginExporter plugin;
    UIExporter ui;
    std::vector<float> lastValues;
    std::vector<float> left;
    std::vector<float> right;
    std::vector<std::string> gestures;
    std::string pending;
    std::string lastSnapshot;
    bool quitting = false;
};

} // namespace

END_NAMESPACE_DISTRHO

int main(int argc, char** argv) {
    const bool embed = argc == 3 && std::string(argv[2]) == "--embed";
    if (argc != 2 && !embed) {
        std::fprintf(stderr, "usage: %s SNAPSHOT_FILE [--embed]\n", argv[0]);
        return 2;
    }
    DISTRHO::WindowHost host(argv[1], embed);
    return host.exec();
}
