// SPDX-License-Identifier: ISC
// A project state as a CLAP host hands it back to the shipped module (DPF's CLAP wrapper reads it
// and gives each state to the plug-in): any bytes, offered in reads of any size, as CLAP allows.
// The first input byte picks the read size (0: all at once); the rest is the stream. The module
// must neither crash nor misread past its buffers, and the state it then saves must be whole and
// readable. No byte '/' reaches the module and it works inside the fuzzer's own folder, so the
// `source` and `export` values it reads cannot name a file elsewhere.

#include "ClapModule.h"
#include "ClapPlugin.h"
#include "DpfState.h"
#include "FuzzSandbox.h"
#include "SavedStateCheck.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace brinmoor;

namespace {
// Loaded once and never unloaded: unloading from an exit handler would run after the module's own
// static objects are gone.
hosts::ClapModule* module = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Sandbox::instance().enter(argc, argv);
    module = new hosts::ClapModule(BRINMOOR_CLAP_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint32_t chunk = data[0];
    std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    for (char& c : stream)
        if (c == '/') c = '_';
    {
        hosts::ClapPlugin plugin(*module, "audio.brinmoor.assistant");
        (void)plugin.loadState(stream, chunk);
        const std::optional<std::string> saved = plugin.saveState();
        fuzz::require(saved.has_value(), "the module saves its state");
        const vst3::DpfState layout = vst3::parseDpfState(std::vector<uint8_t>(saved->begin(), saved->end()));
        fuzz::require(layout.complete, "the saved state is whole");
        fuzz::requireReadable(layout.states);
    }
    fuzz::Sandbox::instance().clean();
    return 0;
}
