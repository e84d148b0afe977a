// SPDX-License-Identifier: ISC
// A project state as a VST3 host hands it back to the shipped module (component first, then the
// edit controller, as hosts do): any bytes, offered in reads of any size. The first input byte
// picks the read size (0: all at once); the rest is the stream. The module must neither crash nor
// misread past its buffers, and the state it then saves must be whole and readable. No byte '/'
// reaches the module and it works inside the fuzzer's own folder, so the `source` and `export`
// values it reads cannot name a file elsewhere.

#include "DpfState.h"
#include "FuzzSandbox.h"
#include "SavedStateCheck.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace brinmoor;

namespace {
// Loaded once and never unloaded: unloading from an exit handler would run after the module's own
// static objects are gone.
vst3::Vst3Module* module = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Sandbox::instance().enter(argc, argv);
    module = new vst3::Vst3Module(BRINMOOR_VST3_BUNDLE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int32_t chunk = data[0] == 0 ? (1 << 20) : data[0];
    std::vector<uint8_t> stream(data + 1, data + size);
    for (uint8_t& b : stream)
        if (b == '/') b = '_';
    {
        vst3::Vst3Plugin plugin(*module);
        (void)plugin.restoreState(stream, chunk);
        const vst3::DpfState layout = vst3::parseDpfState(plugin.saveState());
        fuzz::require(layout.complete, "the saved state is whole");
        fuzz::requireReadable(layout.states);
    }
    fuzz::Sandbox::instance().clean();
    return 0;
}
