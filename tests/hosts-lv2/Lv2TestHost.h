// SPDX-License-Identifier: ISC
#pragma once

// The LV2 build loaded the way an LV2 host loads it: the real binary from its bundle, with the
// features a host offers, its ports connected and blocks run; state saved and restored as a host
// keeps it in its project.

#include "lv2/atom-util.h"
#include "lv2/atom.h"
#include "lv2/buf-size.h"
#include "lv2/control-input-port-change-request.h"
#include "lv2/lv2.h"
#include "lv2/options.h"
#include "lv2/patch.h"
#include "lv2/state.h"
#include "lv2/urid.h"
#include "lv2/worker.h"

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace brinmoor::test {

constexpr const char* kPluginUri = "https://brinmoor.audio/plugins/assistant";

// The host side: URIDs, and the state a host keeps in its project.
struct Lv2Host {
    std::map<std::string, LV2_URID> ids;
    std::map<LV2_URID, std::string> uris;

    LV2_URID map(const char* uri) {
        auto found = ids.find(uri);
        if (found != ids.end()) return found->second;
        const LV2_URID id = LV2_URID(ids.size() + 1);
        ids[uri] = id;
        uris[id] = uri;
        return id;
    }
};

struct StoredValue {
    std::string type;
    std::string value;
};
using StoredState = std::map<std::string, StoredValue>;

inline LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<Lv2Host*>(handle)->map(uri);
}

inline LV2_Worker_Status refuseWork(LV2_Worker_Schedule_Handle, uint32_t, const void*) {
    return LV2_WORKER_ERR_NO_SPACE;
}

struct StoreContext {
    Lv2Host* host;
    StoredState* state;
};

inline LV2_State_Status storeValue(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                   uint32_t type, uint32_t) {
    auto* c = static_cast<StoreContext*>(handle);
    std::string text(static_cast<const char*>(value), size);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    (*c->state)[c->host->uris[key]] = {c->host->uris[type], text};
    return LV2_STATE_SUCCESS;
}

struct RetrieveContext {
    Lv2Host* host;
    const StoredState* state;
    std::string scratch;
};

inline const void* retrieveValue(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                 uint32_t* flags) {
    auto* c = static_cast<RetrieveContext*>(handle);
    auto found = c->state->find(c->host->uris[key]);
    if (found == c->state->end()) return nullptr;
    c->scratch = found->second.value;
    *size = c->scratch.size() + 1;
    *type = c->host->map(found->second.type.c_str());
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return c->scratch.c_str();
}

class Lv2Module {
  public:
    Lv2Module() {
        library_ = dlopen(BRINMOOR_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) throw std::runtime_error(dlerror());
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library_, "lv2_descriptor"));
        descriptor_ = entry != nullptr ? entry(0) : nullptr;
        if (descriptor_ == nullptr) throw std::runtime_error("no LV2 descriptor");
        state_ = static_cast<const LV2_State_Interface*>(descriptor_->extension_data(LV2_STATE__interface));
    }
    ~Lv2Module() { dlclose(library_); }

    const LV2_Descriptor* descriptor() const { return descriptor_; }
    const LV2_State_Interface* state() const { return state_; }
    void* symbol(const char* name) const { return dlsym(library_, name); }

  private:
    void* library_ = nullptr;
    const LV2_Descriptor* descriptor_ = nullptr;
    const LV2_State_Interface* state_ = nullptr;
};

class Lv2Instance {
  public:
    // `offered`: one more feature the host offers besides URID map, worker and options.
    Lv2Instance(const Lv2Module& module, Lv2Host& host, const LV2_Feature* offered = nullptr)
        : module_(module), host_(host) {
        map_ = {&host, mapUri};
        schedule_ = {nullptr, refuseWork};
        blockLength_ = 512;
        options_[0] = {LV2_OPTIONS_INSTANCE,
                       0,
                       host.map(LV2_BUF_SIZE__maxBlockLength),
                       sizeof(int32_t),
                       host.map(LV2_ATOM__Int),
                       &blockLength_};
        options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        mapFeature_ = {LV2_URID__map, &map_};
        workerFeature_ = {LV2_WORKER__schedule, &schedule_};
        optionsFeature_ = {LV2_OPTIONS__options, options_};
        const LV2_Feature* features[] = {&mapFeature_, &workerFeature_, &optionsFeature_, offered, nullptr};
        handle_ =
            module.descriptor()->instantiate(module.descriptor(), 48000.0, BRINMOOR_LV2_BUNDLE, features);
        if (handle_ == nullptr) throw std::runtime_error("the plug-in refuses to instantiate");
    }
    ~Lv2Instance() { module_.descriptor()->cleanup(handle_); }

    StoredState save() {
        StoredState state;
        StoreContext context{&host_, &state};
        module_.state()->save(handle_, storeValue, &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                              nullptr);
        return state;
    }
    void restore(const StoredState& state) {
        RetrieveContext context{&host_, &state, {}};
        module_.state()->restore(handle_, retrieveValue, &context, 0, nullptr);
    }

    // Connects every port as a host does (two audio outputs, the event ports, one value per
    // parameter) and activates the plug-in, so blocks can run.
    void activate() {
        const LV2_Descriptor* d = module_.descriptor();
        for (uint32_t i = 0; i < 2; ++i)
            d->connect_port(handle_, i, audio_[i].data());
        clearEventsIn();
        d->connect_port(handle_, 2, &eventsIn_);
        d->connect_port(handle_, 3, eventsOut_.data());
        for (uint32_t i = 0; i < kControls; ++i)
            d->connect_port(handle_, kFirstControlPort + i, &controls_[i]);
        if (d->activate != nullptr) d->activate(handle_);
    }
    // One block with the current port values; the outputs are read back after it.
    void run() {
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut_.data());
        out->atom = {static_cast<uint32_t>(eventsOut_.size() - sizeof(LV2_Atom)), host_.map(LV2_ATOM__Chunk)};
        module_.descriptor()->run(handle_, kBlock);
        clearEventsIn();
    }

    // The first message of DPF's LV2 UI when the editor opens, on the plug-in's event input for
    // the next block: asks for every state the editor may see.
    void sendUiHello() {
        static const char kHello[] = "__dpf_ui_data__\0"; // key, separator, empty value
        auto* event = reinterpret_cast<LV2_Atom_Event*>(eventsIn_.room);
        event->time.frames = 0;
        event->body = {sizeof kHello, host_.map("urn:distrho:KeyValueState")};
        std::memcpy(event + 1, kHello, sizeof kHello);
        eventsIn_.sequence.atom.size +=
            static_cast<uint32_t>(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + sizeof kHello));
    }

    // What the last block wrote to the event output: patch:Set properties, and the keys of DPF's
    // key/value messages to the UI.
    struct OutputEvents {
        std::vector<std::string> patchSetProperties;
        std::vector<std::string> keyValueKeys;
    };
    OutputEvents outputEvents() {
        OutputEvents found;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut_.data());
        const uint32_t object = host_.map(LV2_ATOM__Object),
                       keyValue = host_.map("urn:distrho:KeyValueState");
        const uint32_t patchSet = host_.map(LV2_PATCH__Set), patchProperty = host_.map(LV2_PATCH__property);
        for (uint32_t at = 0;
             at + sizeof(LV2_Atom_Event) <= sequence->atom.size - sizeof(LV2_Atom_Sequence_Body);) {
            const auto* event =
                reinterpret_cast<const LV2_Atom_Event*>(reinterpret_cast<const uint8_t*>(sequence + 1) + at);
            if (event->body.type == keyValue) {
                found.keyValueKeys.emplace_back(reinterpret_cast<const char*>(event + 1));
            } else if (event->body.type == object) {
                const auto* body = reinterpret_cast<const LV2_Atom_Object_Body*>(&event->body + 1);
                for (uint32_t p = sizeof(LV2_Atom_Object_Body);
                     body->otype == patchSet && p < event->body.size;) {
                    const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(
                        reinterpret_cast<const uint8_t*>(body) + p);
                    if (property->key == patchProperty)
                        found.patchSetProperties.push_back(
                            host_.uris[reinterpret_cast<const LV2_Atom_URID*>(&property->value)->body]);
                    p += static_cast<uint32_t>(
                        lv2_atom_pad_size(sizeof(LV2_Atom_Property_Body) + property->value.size));
                }
            }
            at += static_cast<uint32_t>(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + event->body.size));
        }
        return found;
    }
    float& control(uint32_t parameter) { return controls_[parameter]; }
    LV2_Handle handle() const { return handle_; }

    static constexpr uint32_t kControls = 22, kFirstControlPort = 4, kBlock = 256;

  private:
    const Lv2Module& module_;
    Lv2Host& host_;
    LV2_URID_Map map_;
    LV2_Worker_Schedule schedule_;
    int32_t blockLength_;
    LV2_Options_Option options_[2];
    LV2_Feature mapFeature_, workerFeature_, optionsFeature_;
    LV2_Handle handle_ = nullptr;
    std::array<std::array<float, kBlock>, 2> audio_{};
    void clearEventsIn() {
        eventsIn_.sequence.atom = {sizeof(LV2_Atom_Sequence_Body), host_.map(LV2_ATOM__Sequence)};
        eventsIn_.sequence.body = {0, 0};
    }
    struct alignas(8) EventsIn {
        LV2_Atom_Sequence sequence;
        uint8_t room[256];
    } eventsIn_{};
    std::vector<uint8_t> eventsOut_ = std::vector<uint8_t>(8192);
    std::array<float, kControls> controls_{};
};

constexpr uint32_t kInputParameters = 18;

struct ControlPort {
    uint32_t index;
    float byDefault;
};

// The control input ports as a host reads them from the bundle's description, by symbol.
inline std::map<std::string, ControlPort> controlPorts() {
    std::ifstream description(std::string(BRINMOOR_LV2_BUNDLE) + "Brinmoor-Assistant.ttl");
    const std::string text((std::istreambuf_iterator<char>(description)), std::istreambuf_iterator<char>());
    const std::regex port(
        R"ttl(lv2:InputPort, lv2:ControlPort ;[^\]]*?lv2:index (\d+) ;[^\]]*?lv2:symbol "(\w+)" ;)ttl"
        R"ttl([^\]]*?lv2:default ([-0-9.]+) ;)ttl");
    std::map<std::string, ControlPort> ports;
    for (std::sregex_iterator m(text.begin(), text.end(), port), end; m != end; ++m)
        ports[(*m)[2]] = {static_cast<uint32_t>(std::stoul((*m)[1])), std::stof((*m)[3])};
    return ports;
}

// Every input port at its default, as a host connects a new instance.
inline void setDefaults(Lv2Instance& plugin, const std::map<std::string, ControlPort>& ports) {
    for (const auto& [symbol, port] : ports)
        plugin.control(port.index - Lv2Instance::kFirstControlPort) = port.byDefault;
}

// A value written to a port: by the plug-in's change request, or by the editor.
struct PortWrite {
    uint32_t port;
    float value;
    bool operator==(const PortWrite& o) const { return port == o.port && value == o.value; }
    bool operator<(const PortWrite& o) const { return port < o.port; }
};

inline std::ostream& operator<<(std::ostream& out, const PortWrite& w) {
    return out << "port " << w.port << " = " << w.value;
}

// The host's side of the control-input-port change requests (Carla, mod-host): each request is
// noted, and a control input port takes the value for the next block, as the musician's own turn
// of it would.
struct ChangeRequestingHost {
    std::vector<PortWrite> requests;
    Lv2Instance* plugin = nullptr;
    LV2_ControlInputPort_Change_Request request{this, take};
    LV2_Feature feature{LV2_CONTROL_INPUT_PORT_CHANGE_REQUEST_URI, &request};

    static LV2_ControlInputPort_Change_Status take(LV2_ControlInputPort_Change_Request_Handle handle,
                                                   uint32_t port, float value) {
        auto* self = static_cast<ChangeRequestingHost*>(handle);
        self->requests.push_back({port, value});
        if (port < Lv2Instance::kFirstControlPort ||
            port >= Lv2Instance::kFirstControlPort + kInputParameters)
            return LV2_CONTROL_INPUT_PORT_CHANGE_ERR_INVALID_INDEX;
        self->plugin->control(port - Lv2Instance::kFirstControlPort) = value;
        return LV2_CONTROL_INPUT_PORT_CHANGE_SUCCESS;
    }
};

} // namespace brinmoor::test
