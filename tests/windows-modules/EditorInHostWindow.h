// SPDX-License-Identifier: ISC
#pragma once

// The editor opened through the CLAP module inside a host's window, and the common file dialogs
// it opens, as a user sees and answers them.

#include "ClapModuleHost.h"
#include "Waiting.h"

#include "clap/events.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace brinmoor::test {

// The editor's window inside the host's, opened through the CLAP module, as a user sees it.
class EditorInHostWindow {
  public:
    bool open() {
        const wchar_t* const className = L"BrinmoorDialogCheckHost";
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        ::RegisterClassW(&wc);
        parent = ::CreateWindowExW(0, className, L"Brinmoor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000,
                                   750, nullptr, nullptr, wc.hInstance, nullptr);
        if (parent == nullptr) return false;
        const std::wstring path = modulePath(L"Brinmoor-Assistant.clap");
        module = std::make_unique<LoadedModule>(path);
        if (!module->loaded()) return false;
        const auto* entry = reinterpret_cast<const clap_plugin_entry_t*>(module->symbol("clap_entry"));
        if (entry == nullptr || !entry->init(utf8Of(path).c_str())) return false;
        session.entry = entry;
        const auto* factory =
            static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin = factory->create_plugin(factory, &kHost, "audio.brinmoor.assistant");
        if (plugin == nullptr) return false;
        session.plugin = plugin;
        if (!plugin->init(plugin)) return false;
        gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        if (gui == nullptr || params == nullptr || state == nullptr ||
            !gui->create(plugin, CLAP_WINDOW_API_WIN32, false))
            return false;
        editorOpen = true;
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_WIN32;
        window.win32 = parent;
        if (!gui->set_parent(plugin, &window) || !gui->show(plugin)) return false;
        pumpMessages(500);
        std::vector<HWND> children;
        ::EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&children));
        if (children.empty()) return false;
        editor = children[0];
        return true;
    }

    ~EditorInHostWindow() {
        if (editorOpen) {
            gui->hide(plugin);
            gui->destroy(plugin);
        }
        pumpMessages(100);
        if (parent != nullptr) ::DestroyWindow(parent);
    }

    // A left click at a point of the design space (1080 x 780), on the editor's 900 x 650 pixels.
    void click(int x, int y) {
        const LPARAM at = MAKELPARAM(x * 900 / 1080, y * 650 / 780);
        ::PostMessageW(editor, WM_MOUSEMOVE, 0, at);
        ::PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(editor, WM_LBUTTONUP, 0, at);
        pumpMessages(100);
    }

    // Where a point of the design space lies on the screen, for the editor's window as it is now.
    POINT onScreen(float x, float y) const {
        RECT client{};
        ::GetClientRect(editor, &client);
        POINT at{static_cast<LONG>(x * static_cast<float>(client.right) / 1080.0f),
                 static_cast<LONG>(y * static_cast<float>(client.bottom) / 780.0f)};
        ::ClientToScreen(editor, &at);
        return at;
    }

    HWND hostWindow() const { return parent; }
    HWND editorWindow() const { return editor; }

    // A project the host hands the plug-in (DPF's state layout, tests/support/DpfStateBlob.h).
    bool loadState(const std::string& bytes) {
        struct Reader {
            const std::string& bytes;
            std::size_t at = 0;
        } reader{bytes};
        clap_istream_t stream{&reader, [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                                  auto* r = static_cast<Reader*>(s->ctx);
                                  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size),
                                                                              r->bytes.size() - r->at);
                                  std::memcpy(buffer, r->bytes.data() + r->at, n);
                                  r->at += n;
                                  return static_cast<int64_t>(n);
                              }};
        return state->load(plugin, &stream);
    }

    // The host closes the plug-in's window, as a host does from anywhere on its thread: CLAP's
    // gui destroy, without a hide first.
    void closeEditor() {
        if (!editorOpen) return;
        editorOpen = false;
        gui->destroy(plugin);
    }
    bool editorIsOpen() const { return editorOpen; }

    // A parameter the host sets (its automation, its own control), flushed to the plug-in outside
    // processing; the editor hears of it at its next idle.
    bool setParameter(clap_id id, double value) {
        clap_event_param_value_t event{};
        event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = id;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        const clap_input_events_t in{&event, [](const clap_input_events_t*) -> uint32_t { return 1; },
                                     [](const clap_input_events_t* list, uint32_t) {
                                         return static_cast<const clap_event_header_t*>(list->ctx);
                                     }};
        const clap_output_events_t out{
            nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
        params->flush(plugin, &in, &out);
        double now = -1;
        return params->get_value(plugin, id, &now) && now == value;
    }

    float status() {
        clap_param_info_t info{};
        double value = -1;
        if (params->get_info(plugin, 19, &info)) params->get_value(plugin, info.id, &value);
        return static_cast<float>(value);
    }

    // Pumps the editor's messages (its idle timer among them) until the condition holds.
    template <typename Condition> bool waitFor(Condition condition, int ms = 20000) {
        return brinmoor::test::waitFor(
            [&] {
                if (condition()) return true;
                pumpMessages(50);
                return false;
            },
            std::chrono::milliseconds(ms), std::chrono::milliseconds(0));
    }

  private:
    HWND parent = nullptr;
    HWND editor = nullptr;
    std::unique_ptr<LoadedModule> module;
    ClapSession session;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    bool editorOpen = false;
};

// The common dialog's controls: the file type list and the file name (an edit, or a combo box
// holding one).
inline constexpr int kFileTypeList = 0x470;
inline constexpr int kFileNameCombo = 0x47c;
inline constexpr int kFileNameEdit = 0x480;

struct FoundDialog {
    HWND window = nullptr;
    const wchar_t* title;
    HWND exclude;
};

inline BOOL CALLBACK findDialogWindow(HWND window, LPARAM found) {
    auto* f = reinterpret_cast<FoundDialog*>(found);
    wchar_t className[64] = {}, title[256] = {};
    ::GetClassNameW(window, className, 64);
    ::GetWindowTextW(window, title, 256);
    if (window != f->exclude && std::wcscmp(className, L"#32770") == 0 && std::wcscmp(title, f->title) == 0 &&
        ::IsWindowVisible(window)) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

inline HWND dialogTitled(const wchar_t* title, HWND exclude = nullptr) {
    FoundDialog found{nullptr, title, exclude};
    ::EnumWindows(findDialogWindow, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

inline std::vector<std::wstring> fileTypes(HWND dialog) {
    std::vector<std::wstring> types;
    const HWND list = ::GetDlgItem(dialog, kFileTypeList);
    const LRESULT count = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring text(static_cast<std::size_t>(::SendMessageW(list, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(std::wcslen(text.c_str()));
        types.push_back(text);
    }
    return types;
}

// Types a name into the dialog and presses its OK button, as a user does; the dialog answers on
// its own thread.
inline void answer(HWND dialog, const std::wstring& name) {
    HWND field = ::GetDlgItem(dialog, kFileNameCombo);
    if (field == nullptr) field = ::GetDlgItem(dialog, kFileNameEdit);
    ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// A small phrase as a Standard MIDI File: C, E and G, one beat each, 960 ticks per beat.
inline std::string phraseFileBytes() {
    const unsigned char track[] = {0x00, 0x90, 60,   100,  0x87, 0x40, 0x80, 60,   0,    0x00, 0x90,
                                   64,   100,  0x87, 0x40, 0x80, 64,   0,    0x00, 0x90, 67,   100,
                                   0x87, 0x40, 0x80, 67,   0,    0x00, 0xFF, 0x2F, 0x00};
    std::string bytes("MThd\0\0\0\x06\0\0\0\x01\x03\xC0MTrk\0\0\0", 21);
    bytes += static_cast<char>(sizeof track);
    bytes.append(reinterpret_cast<const char*>(track), sizeof track);
    return bytes;
}

inline bool fileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline FILETIME lastWrite(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}
} // namespace brinmoor::test
