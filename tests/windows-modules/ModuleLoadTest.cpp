// SPDX-License-Identifier: ISC
#include "BrinmoorVersion.h"
#include "EditorInHostWindow.h"
#include "ScratchFolder.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/gui.h"
#include "clap/ext/params.h"
#include "clap/ext/preset-load.h"
#include "clap/factory/preset-discovery.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/process.h"
#include "travesty/factory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

using namespace brinmoor::test;

namespace {

// Adapts a vector of MIDI events to CLAP's input-event list. `list` carries `this` as its context,
// so an InputEvents must stay at its address while a plugin reads `list`. A copy would still point
// at the original object.
struct InputEvents {
    std::vector<clap_event_midi_t> midi;
    // `size` and `get` cast `ctx` back to this object to read `midi`; the order of the brace
    // values follows the fields of clap_input_events_t.
    clap_input_events_t list{this, size, get};

    static uint32_t size(const clap_input_events_t* list) {
        return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->midi.size());
    }
    // Returns the header inside the stored event; its size field says sizeof(clap_event_midi_t),
    // so the plugin can read the whole MIDI event through it. The index is not range-checked, so
    // callers must keep it below size().
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index) {
        return &static_cast<const InputEvents*>(list->ctx)->midi[index].header;
    }
};

// Accepts every event the plugin pushes and discards it, so the plugin's output events are
// ignored.
bool dropOutputEvent(const clap_output_events_t*, const clap_event_header_t*) {
    return true;
}

// Builds one raw three-byte MIDI message at a frame offset inside the block; the flags are zero.
// For example, midiEvent(0, 0x90, 69, 100) is a note-on for key 69 at velocity 100 on the block's
// first frame.
clap_event_midi_t midiEvent(uint32_t frame, uint8_t status, uint8_t key, uint8_t velocity) {
    clap_event_midi_t e{};
    e.header = {sizeof(clap_event_midi_t), frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = status;
    e.data[1] = key;
    e.data[2] = velocity;
    return e;
}

// One stereo block at 48 kHz; returns the block's peak, or NaN when a sample is not finite.
float processBlock(const clap_plugin_t* plugin, const std::vector<clap_event_midi_t>& midi, int64_t time) {
    // 512 frames matches the maximum block size the test passes to activate, so a block never
    // exceeds what the plugin was prepared for.
    constexpr uint32_t kFrames = 512;
    // Both channels start at 1.0 rather than 0, so a plugin that leaves its output untouched shows
    // a peak of 1 instead of passing for silence.
    std::vector<float> left(kFrames, 1.0f), right(kFrames, 1.0f);
    float* channels[2] = {left.data(), right.data()};
    // Two 32-bit channels, no 64-bit data, zero latency and an empty constant mask.
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    InputEvents in;
    in.midi = midi;
    const clap_output_events_t out{nullptr, dropOutputEvent};
    // Zero-initialised, so there are no audio inputs and no transport.
    clap_process_t process{};
    // Callers advance steady_time by 512 per block (0, 512, 1024, ...), which keeps it consistent
    // with kFrames.
    process.steady_time = time;
    process.frames_count = kFrames;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &in.list;
    process.out_events = &out;
    // A processing error is folded into NaN, the same value as a non-finite sample; NaN fails both
    // the equality check and the greater-than check in the test.
    if (plugin->process(plugin, &process) == CLAP_PROCESS_ERROR) return NAN;
    float peak = 0.0f;
    for (uint32_t i = 0; i < kFrames; ++i) {
        // A single non-finite sample in either channel ends the scan at once.
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return NAN;
        // The peak is the largest absolute sample over both channels; samples 0.3 left and -0.5
        // right give 0.5.
        peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
    }
    return peak;
}

} // namespace

TEST(WindowsModules, ClapModuleLoadsDescribesItselfAndSoundsAPlayedNote) {
    const std::wstring path = modulePath(L"Brinmoor-Assistant.clap");
    LoadedModule module(path);
    // GetLastError is read straight after the failed load, before another call can overwrite it.
    ASSERT_TRUE(module.loaded()) << "LoadLibraryW failed with error " << ::GetLastError();
    const auto* entry = reinterpret_cast<const clap_plugin_entry_t*>(module.symbol("clap_entry"));
    ASSERT_NE(entry, nullptr);
    // init must succeed before get_factory is used; the CLAP entry takes a narrow string, so the
    // wide path is passed as UTF-8.
    ASSERT_TRUE(entry->init(utf8Of(path).c_str()));
    ClapSession session;
    session.entry = entry;

    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, "audio.brinmoor.assistant");
    std::vector<std::string> features;
    // The feature array ends with a null pointer. The loop also tolerates a null array, leaving
    // `features` empty so the comparison fails instead of crashing.
    for (const char* const* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
    EXPECT_STREQ(descriptor->version, BRINMOOR_VERSION_STRING);
    // An id the factory does not list must give no plugin at all.
    EXPECT_EQ(factory->create_plugin(factory, &kHost, "audio.brinmoor.assistant.other"), nullptr);
    EXPECT_NE(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID), nullptr) << "the programs as presets";

    // The plugin is created with the id taken from its own descriptor.
    const clap_plugin_t* plugin = factory->create_plugin(factory, &kHost, descriptor->id);
    ASSERT_NE(plugin, nullptr);
    session.plugin = plugin;
    ASSERT_TRUE(plugin->init(plugin));
    // "Suave", the third program, sets the style (parameter 7) to 2
    const auto* presets =
        static_cast<const clap_plugin_preset_load_t*>(plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD));
    const auto* params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    ASSERT_NE(presets, nullptr);
    ASSERT_NE(params, nullptr);
    // A plugin-kind location has no path, hence the null; the load key alone picks the program.
    EXPECT_TRUE(presets->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "2"));
    // Starting at -1 means a get_value that succeeds without writing still fails the check below.
    double style = -1.0;
    EXPECT_TRUE(params->get_value(plugin, 7, &style));
    EXPECT_EQ(style, 2.0);
    const auto* ports =
        static_cast<const clap_plugin_audio_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    ASSERT_NE(ports, nullptr);
    // `true` asks for input ports: an instrument has none, and exactly one output port.
    EXPECT_EQ(ports->count(plugin, true), 0u);
    ASSERT_EQ(ports->count(plugin, false), 1u);

    // Sample rate 48000 with 1 to 512 frames per block, matching processBlock. start_processing is
    // only valid after activate.
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
    ASSERT_TRUE(plugin->start_processing(plugin));
    // Silence before any note; an A held on the keyboard sounds through the guide synthesizer.
    EXPECT_EQ(processBlock(plugin, {}, 0), 0.0f);
    // Note-on at the first frame of the second block (steady time 512).
    float loudest = processBlock(plugin, {midiEvent(0, 0x90, 69, 100)}, 512);
    // Blocks 2 to 7 carry no events. Together with the note-on block that is 7 × 512 = 3584
    // frames, about 75 ms at 48 kHz, over which the loudest peak is kept.
    for (int block = 2; block < 8; ++block)
        loudest = std::max(loudest, processBlock(plugin, {}, block * 512));
    // Above 0.001 proves something sounded; at most 1.0 rules out output past full scale. A NaN
    // fails both checks.
    EXPECT_GT(loudest, 0.001f);
    EXPECT_LE(loudest, 1.0f);
    // Note-off at time 8 × 512 = 4096 releases the key before processing stops; the peak of this
    // block is not checked.
    processBlock(plugin, {midiEvent(0, 0x80, 69, 0)}, 8 * 512);
    // Teardown runs in reverse of setup: stop processing first, then deactivate.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
}

// Loads the binary that sits inside the VST3 bundle's x86_64-win folder, not the bundle folder
// itself.
TEST(WindowsModules, Vst3ModuleLoadsAndListsTheInstrument) {
    LoadedModule module(
        modulePath(L"Brinmoor-Assistant.vst3\\Contents\\x86_64-win\\Brinmoor-Assistant.vst3"));
    ASSERT_TRUE(module.loaded()) << "LoadLibraryW failed with error " << ::GetLastError();
    using InitExit = bool(__stdcall*)();
    using GetFactory = v3_plugin_factory**(V3_API*)();
    // InitDll must run before GetPluginFactory, and ExitDll only after every factory reference has
    // been released.
    const auto initDll = module.function<InitExit>("InitDll");
    const auto exitDll = module.function<InitExit>("ExitDll");
    const auto getFactory = module.function<GetFactory>("GetPluginFactory");
    ASSERT_NE(initDll, nullptr);
    ASSERT_NE(exitDll, nullptr);
    ASSERT_NE(getFactory, nullptr);
    ASSERT_TRUE(initDll());

    v3_plugin_factory** factory = getFactory();
    ASSERT_NE(factory, nullptr);
    v3_plugin_factory_2** factory2 = nullptr;
    // The query adds a reference to the factory, which the unref of factory2 at the end gives
    // back.
    ASSERT_EQ(v3_cpp_obj_query_interface(factory, v3_plugin_factory_2_iid, &factory2), V3_OK);
    ASSERT_NE(factory2, nullptr);

    // The processor's class, an instrument; its edit controller, when listed apart, comes after it.
    const int32_t classes = v3_cpp_obj(factory)->num_classes(factory);
    // At least the processor class must be listed.
    ASSERT_GE(classes, 1);
    // Index 0 must be the processor; any later class is checked as the controller.
    for (int32_t i = 0; i < classes; ++i) {
        // Tags each failure inside the loop with the class index.
        SCOPED_TRACE(i);
        // Zero-initialised, so any string the factory does not fill reads as empty.
        v3_class_info_2 info{};
        ASSERT_EQ(v3_cpp_obj(factory2)->get_class_info_2(factory2, i, &info), V3_OK);
        EXPECT_STREQ(info.name, "Brinmoor Assistant");
        EXPECT_STREQ(info.category, i == 0 ? "Audio Module Class" : "Component Controller Class");
        if (i == 0) {
            EXPECT_STREQ(info.sub_categories, "Instrument|Synth");
            // Sub-categories and version are checked on the processor class only.
            EXPECT_STREQ(info.version, BRINMOOR_VERSION_STRING);
        }
    }
    // Both references are released before ExitDll, in the reverse order they were taken.
    v3_cpp_obj_unref(factory2);
    v3_cpp_obj_unref(factory);
    EXPECT_TRUE(exitDll());
}

TEST(WindowsModules, ClapEditorOpensInsideAHostWindow) {
    // A host's plug-in window, as a DAW makes one; without a display there is nothing to open in.
    const wchar_t* const className = L"BrinmoorModuleCheckHost";
    // A bare window class using the default window procedure is enough to act as a parent.
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    // The registration result is not checked; whether the window below is created decides if the
    // test runs.
    wc.lpszClassName = className;
    ::RegisterClassW(&wc);
    // At 1000 × 750, the parent is larger than the 900 × 650 editor the test expects.
    HWND parent = ::CreateWindowExW(0, className, L"Brinmoor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000,
                                    750, nullptr, nullptr, wc.hInstance, nullptr);
    if (parent == nullptr) GTEST_SKIP() << "no display to open windows on (run under xvfb-run)";

    const std::wstring path = modulePath(L"Brinmoor-Assistant.clap");
    LoadedModule module(path);
    ASSERT_TRUE(module.loaded());
    const auto* entry = reinterpret_cast<const clap_plugin_entry_t*>(module.symbol("clap_entry"));
    ASSERT_TRUE(entry->init(utf8Of(path).c_str()));
    ClapSession session;
    session.entry = entry;
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t* plugin = factory->create_plugin(factory, &kHost, "audio.brinmoor.assistant");
    ASSERT_NE(plugin, nullptr);
    session.plugin = plugin;
    ASSERT_TRUE(plugin->init(plugin));

    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    ASSERT_NE(gui, nullptr) << "the module was built without its editor";
    // `false` asks for an editor embedded in a host window rather than a floating one.
    EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, false));
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_WIN32, false));
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    // The host's HWND becomes the parent before show is called.
    ASSERT_TRUE(gui->set_parent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));
    pumpMessages(500);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    // The size is checked twice: as the plugin reports it, and as the client area of the child
    // window actually created.
    EXPECT_EQ(width, 900u);
    EXPECT_EQ(height, 650u);
    std::vector<HWND> children;
    ::EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&children));
    ASSERT_EQ(children.size(), 1u) << "the editor should make one window inside the host's";
    RECT client{};
    ASSERT_TRUE(::GetClientRect(children[0], &client));
    EXPECT_EQ(client.right - client.left, 900);
    EXPECT_EQ(client.bottom - client.top, 650);
    EXPECT_TRUE(gui->hide(plugin));
    // destroy follows hide. The message pump afterwards lets the window's removal happen before
    // the children are counted again.
    gui->destroy(plugin);
    pumpMessages(100);
    children.clear();
    ::EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&children));
    EXPECT_TRUE(children.empty()) << "closing the editor should take its window away";
    ::DestroyWindow(parent);
}

// Both dialogs through the editor's buttons, in a folder with non-ASCII letters: the open dialog
// lists MIDI files, the save dialog too, adds .mid to a name typed without it and asks before
// replacing a file.
TEST(WindowsModules, ClapEditorDialogsFilterMidiAddTheExtensionAndAskBeforeReplacing) {
    EditorInHostWindow host;
    if (!host.open()) GTEST_SKIP() << "no display to open windows on (run under xvfb-run)";

    // wstring() gives the UTF-16 path that the wide Win32 calls below need.
    const brinmoor::test::ScratchFolder scratch("brinmoor-di\xc3\xa1logo-\xc3\xb1");
    const std::wstring folder = scratch.folder().wstring();
    const std::wstring phrase = folder + L"\\tema.mid";
    // The expected file is deleted first, so a copy left by an earlier run cannot satisfy the
    // existence check.
    const std::wstring saved = folder + L"\\salida \u00f1.mid";
    ::DeleteFileW(saved.c_str());
    {
        const std::string bytes = phraseFileBytes();
        // CREATE_ALWAYS truncates any older copy; share mode 0 keeps the file exclusive until the
        // handle is closed.
        HANDLE f = ::CreateFileW(phrase.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(f);
    }
    // WriteFile's result is not checked, so this existence check is the only proof the phrase file
    // is there.
    ASSERT_TRUE(fileExists(phrase));

    host.click(100, 126); // IMPORTAR .MID
    HWND open = nullptr;
    // The lambda stores the handle it finds in `open`, so the same dialog can be inspected and
    // answered afterwards.
    ASSERT_TRUE(host.waitFor([&] { return (open = dialogTitled(L"Importar MIDI (.mid)")) != nullptr; }));
    EXPECT_EQ(fileTypes(open),
              (std::vector<std::wstring>{L"MIDI (*.mid, *.midi)", L"Todos los archivos (*.*)"}));
    answer(open, phrase);
    // After the path is submitted, the test waits for the editor's status value to reach 1.0.
    ASSERT_TRUE(host.waitFor([&] { return host.status() == 1.0f; })) << "the phrase was not imported";

    host.click(700, 676); // GUARDAR .MID
    HWND save = nullptr;
    ASSERT_TRUE(host.waitFor([&] { return (save = dialogTitled(L"Exportar MIDI (.mid)")) != nullptr; }));
    EXPECT_EQ(fileTypes(save),
              (std::vector<std::wstring>{L"MIDI (*.mid, *.midi)", L"Todos los archivos (*.*)"}));
    answer(save, folder + L"\\salida \u00f1"); // typed without extension
    // Both must hold: the file exists under the name with .mid added, and the status value is 5.0.
    ASSERT_TRUE(host.waitFor([&] { return fileExists(saved) && host.status() == 5.0f; }))
        << "the name typed without extension was not saved with .mid";
    // The timestamp recorded here is compared at the end to show whether the file was rewritten.
    const FILETIME firstWrite = lastWrite(saved);

    // The same name again: the dialog asks before replacing, and "No" keeps the file.
    host.click(700, 676);
    ASSERT_TRUE(host.waitFor([&] { return (save = dialogTitled(L"Exportar MIDI (.mid)")) != nullptr; }));
    answer(save, folder + L"\\salida \u00f1");
    HWND question = nullptr;
    // The confirmation carries the same title as the save dialog, so it is searched for with
    // `save` passed as a second argument.
    EXPECT_TRUE(host.waitFor(
        [&] { return (question = dialogTitled(L"Exportar MIDI (.mid)", save)) != nullptr; }, 10000))
        << "saving over an existing file did not ask first";
    // The No click is posted only when the question was found, so nothing is ever posted to a null
    // handle.
    if (question != nullptr) ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    // The wait results here are not asserted; only the final timestamp comparison decides the
    // outcome.
    host.waitFor([&] { return dialogTitled(L"Exportar MIDI (.mid)", save) == nullptr; }, 5000);
    ::PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    host.waitFor([&] { return dialogTitled(L"Exportar MIDI (.mid)") == nullptr; }, 5000);
    const FILETIME after = lastWrite(saved);
    // Equal write times mean the file was not replaced after No was chosen.
    EXPECT_EQ(::CompareFileTime(&firstWrite, &after), 0) << "the file was replaced without a yes";
}
