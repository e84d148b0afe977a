// SPDX-License-Identifier: ISC
// An LV2 state as lilv hands it to the LV2 build (DPF's LV2 wrapper, linked in) when a host restores a
// project: for every state the plug-in asks for, the input decides whether the project holds it, with which
// type (the one the plug-in declares, or another a hand-edited state file could carry) and which value. lilv
// hands string and path values with their terminating NUL, so do we; the size is either lilv's (length + 1)
// or the bare length. After the restore the module's saved state must read back. No byte '/' reaches the
// module and it works inside the fuzzer's own folder.

#include "FuzzSandbox.h"
#include "SavedStateCheck.h"

#include "lv2/atom.h"
#include "lv2/buf-size.h"
#include "lv2/lv2.h"
#include "lv2/options.h"
#include "lv2/state.h"
#include "lv2/urid.h"
#include "lv2/worker.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace brinmoor;

namespace {

const std::string kPluginUri = "https://brinmoor.audio/plugins/assistant";
const char* const kKeys[] = {"source", "notes", "locks", "generate", "export", "action", "info", "view"};

std::map<std::string, LV2_URID> ids;
std::map<LV2_URID, std::string> uris;

LV2_URID map(LV2_URID_Map_Handle, const char* uri) {
    const auto found = ids.find(uri);
    if (found != ids.end()) return found->second;
    const auto id = static_cast<LV2_URID>(ids.size() + 1);
    ids[uri] = id;
    uris[id] = uri;
    return id;
}

LV2_Worker_Status refuseWork(LV2_Worker_Schedule_Handle, uint32_t, const void*) {
    return LV2_WORKER_ERR_NO_SPACE;
}

struct Stored {
    LV2_URID type;
    std::string bytes; // NUL included
    std::size_t size;
};
using Project = std::map<LV2_URID, Stored>;

const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    const Project& project = *static_cast<const Project*>(handle);
    const auto found = project.find(key);
    if (found == project.end()) return nullptr;
    *size = found->second.size;
    *type = found->second.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return found->second.bytes.data();
}

LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t,
                       uint32_t) {
    auto& saved = *static_cast<std::map<std::string, std::string>*>(handle);
    std::string text(static_cast<const char*>(value), size);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    const std::string& uri = uris[key];
    saved[uri.substr(uri.find_last_of(":#") + 1)] = text;
    return LV2_STATE_SUCCESS;
}

const LV2_Descriptor* descriptor = nullptr;
const LV2_State_Interface* stateInterface = nullptr;
LV2_URID_Map uridMap{nullptr, map};
LV2_Worker_Schedule schedule{nullptr, refuseWork};
int32_t blockLength = 512;
LV2_Options_Option options[2];
LV2_Feature mapFeature, workerFeature, optionsFeature;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Sandbox::instance().enter(argc, argv);
    descriptor = lv2_descriptor(0);
    if (descriptor == nullptr) __builtin_trap();
    stateInterface =
        static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
    if (stateInterface == nullptr) __builtin_trap();
    options[0] = {
        LV2_OPTIONS_INSTANCE,        0,           map(nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
        map(nullptr, LV2_ATOM__Int), &blockLength};
    options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    mapFeature = {LV2_URID__map, &uridMap};
    workerFeature = {LV2_WORKER__schedule, &schedule};
    optionsFeature = {LV2_OPTIONS__options, options};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const LV2_URID types[] = {map(nullptr, LV2_ATOM__String), map(nullptr, LV2_ATOM__Path),
                              map(nullptr, LV2_ATOM__Chunk), map(nullptr, LV2_ATOM__Int)};
    Project project;
    for (const char* key : kKeys) {
        if (!in.ConsumeBool()) continue;
        const std::string uri =
            std::string(key) == "source" ? kPluginUri + "#source" : std::string("urn:distrho:") + key;
        Stored value;
        value.type = types[in.ConsumeIntegralInRange(0, 3)];
        value.bytes = fuzz::Sandbox::flattened(in.ConsumeRandomLengthString(512));
        value.size = in.ConsumeBool() ? value.bytes.size() + 1 : value.bytes.size();
        project[map(nullptr, uri.c_str())] = value;
    }
    const LV2_Feature* features[] = {&mapFeature, &workerFeature, &optionsFeature, nullptr};
    LV2_Handle instance =
        descriptor->instantiate(descriptor, 48000.0, "/nonexistent/Brinmoor-Assistant.lv2/", features);
    fuzz::require(instance != nullptr, "the module instantiates");
    stateInterface->restore(instance, retrieve, &project, 0, nullptr);
    std::map<std::string, std::string> saved;
    stateInterface->save(instance, store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    fuzz::requireReadable(saved);
    descriptor->cleanup(instance);
    fuzz::Sandbox::instance().clean();
    return 0;
}
