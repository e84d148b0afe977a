// SPDX-License-Identifier: ISC
// The LV2 build's presets as an LV2 host loads them through lilv (as Ardour and jalv do): each of
// the four presets sets the `style` port to its program and nothing else, so loading one keeps the
// user's phrase, locks, source and every other setting.

#include "Waiting.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brinmoor::test {
namespace {

// The URI under which lilv must find the plug-in in the bundle that Lv2PresetHost loads.
constexpr const char* kPluginUri = "https://brinmoor.audio/plugins/assistant";
// Preset labels in program order: the tests expect the preset at position n to set style to n, so
// "Suave" sets 2.
constexpr const char* kPrograms[] = {"Sencilla", "Ritmica", "Suave", "Tensa"};

// A phrase the user imported (in A minor, 4/4 at 96 BPM) and the notes locked on it.
constexpr const char* kPhrase = "96 4 4 5\n"
                                "0 1 69 100 0 0 0\n"
                                "1 0.5 72 90 0 1 0\n"
                                "1.5 0.5 71 90 0 2 0\n"
                                "2 1 76 110 0 3 0\n"
                                "3 1 69 80 0 4 0\n";
// Lock data restored together with the phrase; the tests only compare it as text, before and after
// presets are loaded.
constexpr const char* kLocks = "0 3 ";

// The host's URIDs.
struct UridTable {
    // URI to id, so mapping the same URI twice gives the same id.
    std::map<std::string, LV2_URID> ids;
    // Id to URI by position. The empty first entry keeps id 0 unused, since LV2 treats URID 0 as
    // no URID, so the first mapped URI gets id 1.
    std::vector<std::string> uris{""};

    // Returns the known id, or appends the URI and gives it the next index: with only the empty
    // entry present, the first new URI becomes 1 and the next becomes 2.
    LV2_URID map(const char* uri) {
        const auto found = ids.find(uri);
        if (found != ids.end()) return found->second;
        uris.emplace_back(uri);
        return ids[uri] = LV2_URID(uris.size() - 1);
    }
    // C callbacks for the map and unmap features; the handle is the UridTable that Lv2PresetHost
    // sets up.
    static LV2_URID mapCall(LV2_URID_Map_Handle h, const char* uri) {
        return static_cast<UridTable*>(h)->map(uri);
    }
    // An unknown id returns nullptr instead of reading past the table.
    static const char* unmapCall(LV2_URID_Unmap_Handle h, LV2_URID id) {
        auto* t = static_cast<UridTable*>(h);
        return id < t->uris.size() ? t->uris[id].c_str() : nullptr;
    }
};

// A worker schedule feature that rejects every job with LV2_WORKER_ERR_NO_SPACE, so nothing handed
// to the host's worker ever runs.
LV2_Worker_Status noWorker(LV2_Worker_Schedule_Handle, uint32_t, const void*) {
    return LV2_WORKER_ERR_NO_SPACE;
}

// Plug-in states by key, as the plug-in stores and retrieves them.
using StateValues = std::map<std::string, std::string>;

// The handle for the state callbacks: the table that turns keys into URIs, the values being stored
// or read, and scratch, which keeps a retrieved string alive after retrieveState returns because
// the returned pointer points into it.
struct StateAccess {
    UridTable* urids;
    StateValues* values;
    std::string scratch;
};

// Stores a value as text under its key's URI. One trailing NUL is dropped, so "abc\0" and "abc"
// store the same text. Type and flags are ignored, and key must be an id this table handed out,
// because it indexes uris directly.
LV2_State_Status storeState(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t,
                            uint32_t) {
    auto* access = static_cast<StateAccess*>(h);
    std::string text(static_cast<const char*>(value), size);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    (*access->values)[access->urids->uris[key]] = text;
    return LV2_STATE_SUCCESS;
}

// A missing key returns nullptr, so the plug-in sees that key as not stored.
const void* retrieveState(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    auto* access = static_cast<StateAccess*>(h);
    const auto found = access->values->find(access->urids->uris[key]);
    if (found == access->values->end()) return nullptr;
    // The value is copied into scratch, so the pointer stays valid until the next retrieve on the
    // same StateAccess. The reported size counts the terminating NUL, and the type is always an
    // atom String.
    access->scratch = found->second;
    *size = access->scratch.size() + 1;
    *type = access->urids->map(LV2_ATOM__String);
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return access->scratch.c_str();
}

// A port value as lilv hands it over: presets write integer ports as integers.
bool portValue(UridTable& urids, const void* value, uint32_t size, uint32_t type, float& out) {
    if (type == urids.map(LV2_ATOM__Float) && size == sizeof(float)) {
        std::memcpy(&out, value, sizeof(float));
    } else if (type == urids.map(LV2_ATOM__Double) && size == sizeof(double)) {
        double d;
        std::memcpy(&d, value, sizeof d);
        out = float(d);
    } else if (type == urids.map(LV2_ATOM__Int) && size == sizeof(int32_t)) {
        int32_t i;
        std::memcpy(&i, value, sizeof i);
        out = float(i);
    } else if (type == urids.map(LV2_ATOM__Long) && size == sizeof(int64_t)) {
        int64_t l;
        std::memcpy(&l, value, sizeof l);
        out = float(l);
    } else {
        return false;
    }
    return true;
}

// The plug-in in a host: lilv's world with the built bundle, one instance with all ports connected.
class Lv2PresetHost {
  public:
    // Loads the built bundle into a fresh lilv world, looks up the plug-in by URI, then fills in
    // the features. The features point into this object's members, so they stay valid only as long
    // as this host.
    Lv2PresetHost() : world_(lilv_world_new()) {
        LilvNode* bundle = lilv_new_file_uri(world_, nullptr, BRINMOOR_LV2_BUNDLE);
        lilv_world_load_bundle(world_, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world_, kPluginUri);
        plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
        lilv_node_free(uri);
        if (plugin_ == nullptr) throw std::runtime_error("lilv finds no plug-in in the bundle");
        map_ = {&urids_, UridTable::mapCall};
        unmap_ = {&urids_, UridTable::unmapCall};
        schedule_ = {nullptr, noWorker};
        // Options list: the maximum block length as an Int atom pointing at kBlock, then an empty
        // entry that ends the list.
        options_[0] = {
            LV2_OPTIONS_INSTANCE,      0,      urids_.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
            urids_.map(LV2_ATOM__Int), &kBlock};
        options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        mapFeature_ = {LV2_URID__map, &map_};
        unmapFeature_ = {LV2_URID__unmap, &unmap_};
        workerFeature_ = {LV2_WORKER__schedule, &schedule_};
        optionsFeature_ = {LV2_OPTIONS__options, options_};
        // The list ends with nullptr, as LV2 feature arrays require. Instantiation, state restore
        // and preset restore all pass this same list.
        features_ = {&mapFeature_, &unmapFeature_, &workerFeature_, &optionsFeature_, nullptr};
    }
    // Frees the instance first, then the preset states, then the world they came from.
    ~Lv2PresetHost() {
        if (instance_ != nullptr) {
            lilv_instance_deactivate(instance_);
            lilv_instance_free(instance_);
        }
        for (LilvState* s : presets_)
            lilv_state_free(s);
        lilv_world_free(world_);
    }

    // The presets the bundle offers, by label.
    std::map<std::string, const LilvState*> presets() {
        std::map<std::string, const LilvState*> byLabel;
        LilvNode* presetClass = lilv_new_uri(world_, LV2_PRESETS__Preset);
        LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass);
        LILV_FOREACH(nodes, i, related) {
            const LilvNode* preset = lilv_nodes_get(related, i);
            // The resource is loaded first so the preset's own data is in the world before its
            // state is built.
            lilv_world_load_resource(world_, preset);
            LilvState* state = lilv_state_new_from_world(world_, &map_, preset);
            if (state == nullptr) continue;
            presets_.push_back(state);
            byLabel[lilv_state_get_label(state) ? lilv_state_get_label(state) : ""] = state;
        }
        lilv_nodes_free(related);
        lilv_node_free(presetClass);
        return byLabel;
    }

    // Instantiates at 48 kHz and connects every port to a buffer owned by ports_. Audio ports get
    // kBlock floats, atom ports 1024 floats, and control ports one float set to the port's
    // default. This must run before run, port or loadPreset, which all use instance_ and ports_.
    void instantiate() {
        instance_ = lilv_plugin_instantiate(plugin_, 48000.0, features_.data());
        if (instance_ == nullptr) throw std::runtime_error("the plug-in refuses to instantiate");
        const uint32_t count = lilv_plugin_get_num_ports(plugin_);
        std::vector<float> defaults(count, 0.0f);
        // Defaults come from the bundle's description; ports without one keep 0.
        lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
        LilvNode* audio = lilv_new_uri(world_, LV2_CORE__AudioPort);
        LilvNode* atom = lilv_new_uri(world_, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri(world_, LV2_CORE__InputPort);
        ports_.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
            Port& p = ports_[i];
            p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, port));
            if (lilv_port_is_a(plugin_, port, audio)) {
                p.buffer.assign(kBlock, 0.0f);
            } else if (lilv_port_is_a(plugin_, port, atom)) {
                p.buffer.assign(1024, 0.0f);
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(p.buffer.data());
                const bool in = lilv_port_is_a(plugin_, port, input);
                // An input gets an empty Sequence. An output gets a Chunk whose size is the space
                // it may fill: 1024 × 4 − 8 = 4088 bytes, with a 4-byte float and an 8-byte atom
                // header.
                seq->atom.type = urids_.map(in ? LV2_ATOM__Sequence : LV2_ATOM__Chunk);
                seq->atom.size =
                    in ? sizeof(LV2_Atom_Sequence_Body) : uint32_t(1024 * sizeof(float) - sizeof(LV2_Atom));
                p.isAtom = true;
                p.isInput = in;
            } else {
                p.buffer.assign(1, defaults[i]);
            }
            // Each buffer is sized before it is connected and never resized later, so the pointers
            // handed to the plug-in stay valid.
            lilv_instance_connect_port(instance_, i, p.buffer.data());
        }
        lilv_node_free(audio);
        lilv_node_free(atom);
        lilv_node_free(input);
        lilv_instance_activate(instance_);
    }

    // One block; input sequences are emptied and output sequences given their full space again.
    void run() {
        for (Port& p : ports_)
            if (p.isAtom) {
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(p.buffer.data());
                seq->atom.size = p.isInput ? sizeof(LV2_Atom_Sequence_Body)
                                           : uint32_t(1024 * sizeof(float) - sizeof(LV2_Atom));
            }
        lilv_instance_run(instance_, kBlock);
    }

    // Returns a reference to the first port with that symbol, so writes go straight into the
    // buffer the plug-in reads. An unknown symbol throws.
    float& port(const std::string& symbol) {
        for (Port& p : ports_)
            if (p.symbol == symbol) return p.buffer[0];
        throw std::runtime_error("no port " + symbol);
    }
    // Only control ports have a one-float buffer (audio ports hold kBlock = 256 floats, atom ports
    // 1024), so this maps every control port's symbol to its current value.
    std::map<std::string, float> controlPorts() const {
        std::map<std::string, float> values;
        for (const Port& p : ports_)
            if (p.buffer.size() == 1) values[p.symbol] = p.buffer[0];
        return values;
    }

    // The project side: states restored by key, and the states the plug-in saves.
    void restoreStates(StateValues values) {
        StateAccess access{&urids_, &values, {}};
        interface()->restore(lilv_instance_get_handle(instance_), retrieveState, &access, 0,
                             features_.data());
    }
    // Collects the plug-in's saved states as text, passing the POD and portable flags.
    StateValues savedStates() {
        StateValues values;
        StateAccess access{&urids_, &values, {}};
        interface()->save(lilv_instance_get_handle(instance_), storeState, &access,
                          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
        return values;
    }

    // Loads a preset the way hosts do: lilv restores its state and hands over its port values.
    std::map<std::string, float> loadPreset(const LilvState* preset) {
        std::map<std::string, float> set;
        struct Sink {
            Lv2PresetHost* host;
            std::map<std::string, float>* set;
        } sink{this, &set};
        // The lambda captures nothing, so it converts to the plain function pointer lilv wants;
        // its context travels through sink.
        const auto setPort = [](const char* symbol, void* data, const void* value, uint32_t size,
                                uint32_t type) {
            auto* s = static_cast<Sink*>(data);
            float v = 0.0f;
            if (!portValue(s->host->urids_, value, size, type, v))
                throw std::runtime_error("odd port value type");
            (*s->set)[symbol] = v;
            s->host->port(symbol) = v;
        };
        lilv_state_restore(preset, instance_, setPort, &sink, 0, features_.data());
        return set;
    }

    // The port values a preset holds, by symbol.
    std::map<std::string, float> presetPorts(const LilvState* preset) {
        struct Sink {
            UridTable* urids;
            std::map<std::string, float> ports;
        } sink{&urids_, {}};
        lilv_state_emit_port_values(
            preset,
            [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
                auto* s = static_cast<Sink*>(data);
                float v = 0.0f;
                if (!portValue(*s->urids, value, size, type, v))
                    throw std::runtime_error("odd port value type");
                s->ports[symbol] = v;
            },
            &sink);
        return sink.ports;
    }

    // Frames per run; the same value is the maxBlockLength option and the audio buffer size.
    static constexpr int32_t kBlock = 256;

  private:
    // A port's buffer; isAtom and isInput decide how run resets it.
    struct Port {
        std::string symbol;
        std::vector<float> buffer;
        bool isAtom = false;
        bool isInput = false;
    };

    // Throws instead of returning nullptr, so a plug-in without a state interface fails the test
    // rather than crashing it.
    const LV2_State_Interface* interface() {
        const auto* state = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
        if (state == nullptr) throw std::runtime_error("the plug-in has no state interface");
        return state;
    }

    LilvWorld* world_;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::vector<LilvState*> presets_;
    std::vector<Port> ports_;
    UridTable urids_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
    LV2_Worker_Schedule schedule_;
    LV2_Options_Option options_[2];
    LV2_Feature mapFeature_, unmapFeature_, workerFeature_, optionsFeature_;
    std::vector<const LV2_Feature*> features_;
};

// Needs no instance, since both checks read preset data only. Each of the four labelled presets
// must carry no state properties and exactly one port value, style, equal to its position in
// kPrograms.
TEST(Lv2Presets, EachPresetSetsOnlyItsStyle) {
    Lv2PresetHost host;
    const auto presets = host.presets();
    ASSERT_EQ(presets.size(), 4u);
    for (int program = 0; program < 4; ++program) {
        SCOPED_TRACE(kPrograms[program]);
        const auto found = presets.find(kPrograms[program]);
        ASSERT_NE(found, presets.end());
        EXPECT_EQ(lilv_state_get_num_properties(found->second), 0u) << "a preset carries no state";
        EXPECT_EQ(host.presetPorts(found->second), (std::map<std::string, float>{{"style", float(program)}}));
    }
}

// Runs blocks until the plug-in's `status` output leaves "working" (2), as a host's meters would
// show it; the restore job runs on the plug-in's own worker thread.
float settledStatus(Lv2PresetHost& host) {
    brinmoor::test::waitFor(
        [&] {
            host.run();
            return host.port("status") != 2.0f;
        },
        std::chrono::seconds(4), std::chrono::milliseconds(2));
    return host.port("status");
}

// The user's data among the saved states: the phrase, its locks and the imported file's path.
StateValues projectData(const StateValues& saved) {
    StateValues data;
    for (const char* key :
         {"urn:distrho:notes", "urn:distrho:locks", "https://brinmoor.audio/plugins/assistant#source"}) {
        const auto found = saved.find(key);
        data[key] = found != saved.end() ? found->second : "";
    }
    return data;
}

// The settings are set before the restore so the restored phrase is handled with them. The stored
// notes and locks must read back unchanged before any preset is loaded.
TEST(Lv2Presets, LoadingAPresetKeepsThePhraseLocksAndOtherSettings) {
    // The user's session: a restored phrase with two locks, then "Tensa", "Ritmica", "Sencilla" and
    // "Suave" chosen from the host's preset menu, one after the other.
    Lv2PresetHost host;
    const auto presets = host.presets();
    host.instantiate();
    host.port("key") = 9.0f;   // A
    host.port("scale") = 1.0f; // natural minor
    host.port("tempo") = 96.0f;
    host.port("level") = -20.0f;
    host.port("sound") = 2.0f;
    host.restoreStates({{"urn:distrho:notes", kPhrase}, {"urn:distrho:locks", kLocks}});
    ASSERT_EQ(settledStatus(host), 3.0f) << "the restored phrase has its proposals";
    const StateValues before = projectData(host.savedStates());
    ASSERT_EQ(before.at("urn:distrho:notes"), kPhrase);
    ASSERT_EQ(before.at("urn:distrho:locks"), kLocks);

    // Loads Tensa, Ritmica, Sencilla, then Suave, so each preset replaces a different one.
    for (int program : {3, 1, 0, 2}) {
        SCOPED_TRACE(kPrograms[program]);
        const auto found = presets.find(kPrograms[program]);
        ASSERT_NE(found, presets.end());
        // Taken before loading, so the comparison covers every control port the preset could move.
        std::map<std::string, float> portsBefore = host.controlPorts();
        ::testing::internal::CaptureStderr();
        const std::map<std::string, float> set = host.loadPreset(found->second);
        host.run();
        const std::string complaints = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(complaints.find("assertion"), std::string::npos) << complaints;
        EXPECT_EQ(set, (std::map<std::string, float>{{"style", float(program)}}))
            << "only the style port is set";

        EXPECT_EQ(settledStatus(host), 3.0f) << "the proposals stay ready, nothing failed";
        EXPECT_EQ(projectData(host.savedStates()), before) << "phrase, locks and source are untouched";
        std::map<std::string, float> portsAfter = host.controlPorts();
        // style is expected to change, and output ports move on their own while blocks run, so
        // neither takes part in the comparison.
        portsBefore.erase("style");
        portsAfter.erase("style");
        for (const char* output : {"position", "status", "dirty", "outpeak"}) {
            portsBefore.erase(output);
            portsAfter.erase(output);
        }
        EXPECT_EQ(portsAfter, portsBefore) << "no other setting moved";
    }
}

} // namespace
} // namespace brinmoor::test
