// SPDX-License-Identifier: ISC
#pragma once

// A minimal Windows host of the CLAP module: the module loaded as a host loads it, the host's few
// callbacks, and its window messages run on the test's thread.

#include "clap/entry.h"
#include "clap/ext/gui.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"

#include <cstring>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace brinmoor::test {

// <folder of this program>\<relative path to the build's bin folder>\<name>
inline std::wstring modulePath(const std::wstring& name) {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size()));
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::wstring folder = self.substr(0, self.find_last_of(L"\\/"));
    const std::string relative = BRINMOOR_MODULES_FROM_TEST;
    return folder + L"\\" + std::wstring(relative.begin(), relative.end()) + L"\\" + name;
}

inline std::string utf8Of(const std::wstring& wide) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

class LoadedModule {
  public:
    explicit LoadedModule(const std::wstring& path) : handle_(::LoadLibraryW(path.c_str())) {}
    ~LoadedModule() {
        if (handle_ != nullptr) ::FreeLibrary(handle_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    bool loaded() const { return handle_ != nullptr; }
    FARPROC symbol(const char* name) const { return ::GetProcAddress(handle_, name); }
    // An exported function as its real type (through void(*)(), the cast meant for this).
    template <typename F> F function(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(symbol(name)));
    }

  private:
    HMODULE handle_;
};

// ---- A minimal CLAP host ---------------------------------------------------------------------

inline void ignoreGuiChange(const clap_host_t*) {}
inline bool refuseGuiRequest(const clap_host_t*) {
    return false;
}
inline bool refuseResize(const clap_host_t*, uint32_t, uint32_t) {
    return false;
}
inline void ignoreClosed(const clap_host_t*, bool) {}
inline const clap_host_gui_t kHostGui = {ignoreGuiChange, refuseResize, refuseGuiRequest, refuseGuiRequest,
                                         ignoreClosed};

// The host offers what a plug-in window needs on Windows, and nothing else.
inline const void* hostExtension(const clap_host_t*, const char* id) {
    return std::strcmp(id, CLAP_EXT_GUI) == 0 ? &kHostGui : nullptr;
}
inline void ignoreRequest(const clap_host_t*) {}

inline const clap_host_t kHost = {
    CLAP_VERSION_INIT, nullptr,       "Brinmoor module check", "Brinmoor",   "", "1",
    hostExtension,     ignoreRequest, ignoreRequest,           ignoreRequest};

// Destroys the plug-in and closes the entry even when a check fails part-way, so the module is
// never unloaded under a live instance and its worker thread.
struct ClapSession {
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_t* plugin = nullptr;
    ~ClapSession() {
        if (plugin != nullptr) plugin->destroy(plugin);
        if (entry != nullptr) entry->deinit();
    }
};

// Runs the window messages of this thread for about `ms` milliseconds.
inline void pumpMessages(int ms) {
    const ULONGLONG until = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
    while (::GetTickCount64() < until) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

inline BOOL CALLBACK collectChild(HWND child, LPARAM children) {
    reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
    return TRUE;
}

} // namespace brinmoor::test
