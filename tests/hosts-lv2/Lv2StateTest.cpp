// SPDX-License-Identifier: ISC
// The LV2 build's saved state as an LV2 host (lilv, Ardour, Carla) receives it: the `source` file
// path is stored only when it names a file, so a project without an import restores without one.

#include "MidiFileWriter.h"
#include "Music.h"
#include "ScratchFolder.h"
#include "Waiting.h"
#include "lv2/atom-util.h"
#include "lv2/atom.h"
#include "lv2/buf-size.h"
#include "lv2/lv2.h"
#include "lv2/options.h"
#include "lv2/patch.h"
#include "lv2/state.h"
#include "lv2/urid.h"
#include "lv2/worker.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brinmoor::test {
namespace {

constexpr const char* kPluginUri = "https://brinmoor.audio/plugins/assistant";
const std::string kSourceKey = std::string(kPluginUri) + "#source";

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

LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<Lv2Host*>(handle)->map(uri);
}

LV2_Worker_Status refuseWork(LV2_Worker_Schedule_Handle, uint32_t, const void*) {
    return LV2_WORKER_ERR_NO_SPACE;
}

struct StoreContext {
    Lv2Host* host;
    StoredState* state;
};

LV2_State_Status storeValue(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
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

const void* retrieveValue(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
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

  private:
    void* library_ = nullptr;
    const LV2_Descriptor* descriptor_ = nullptr;
    const LV2_State_Interface* state_ = nullptr;
};

class Lv2Instance {
  public:
    Lv2Instance(const Lv2Module& module, Lv2Host& host) : module_(module), host_(host) {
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
        const LV2_Feature* features[] = {&mapFeature_, &workerFeature_, &optionsFeature_, nullptr};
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

TEST(Lv2State, ProjectWithoutImportStoresNoEmptyPath) {
    Lv2Module module;
    ASSERT_NE(module.state(), nullptr) << "the LV2 build offers the state interface";
    Lv2Host host;
    Lv2Instance fresh(module, host);
    const StoredState saved = fresh.save();
    EXPECT_EQ(saved.count(kSourceKey), 0u) << "hosts write an empty path as <>";
    EXPECT_EQ(saved.count("urn:distrho:notes"), 1u) << "the other states are still saved";
}

TEST(Lv2State, ImportedPathIsStoredAsAPathAndRestored) {
    Lv2Module module;
    Lv2Host host;
    const std::string path = "/home/ana/frases/idea-en-re.mid";
    StoredState project;
    {
        Lv2Instance first(module, host);
        first.restore({{kSourceKey, {LV2_ATOM__Path, path}}});
        project = first.save();
    }
    ASSERT_EQ(project.count(kSourceKey), 1u);
    EXPECT_EQ(project[kSourceKey].type, LV2_ATOM__Path);
    EXPECT_EQ(project[kSourceKey].value, path);

    Lv2Instance second(module, host);
    second.restore(project);
    EXPECT_EQ(second.save()[kSourceKey].value, path);
}

TEST(Lv2State, ProjectWithoutImportRestoresWithoutPath) {
    Lv2Module module;
    Lv2Host host;
    StoredState project;
    {
        Lv2Instance first(module, host);
        project = first.save();
    }
    Lv2Instance second(module, host);
    second.restore(project);
    const StoredState again = second.save();
    const auto source = again.find(kSourceKey);
    EXPECT_TRUE(source == again.end() || source->second.value.empty());
}

// A project holds the phrase, the locks and the source path: not the editor's commands, not the
// info and view texts.
TEST(Lv2State, AProjectHoldsOnlyThePhraseLocksAndSource) {
    Lv2Module module;
    Lv2Host host;
    Lv2Instance first(module, host);
    first.restore({{"urn:distrho:locks", {LV2_ATOM__String, "0 "}},
                   {"urn:distrho:notes", {LV2_ATOM__String, "100 4 4 1\n0 1 60 100 0 0 0\n"}},
                   {kSourceKey, {LV2_ATOM__Path, "/home/ana/frases/idea.mid"}}});
    std::vector<std::string> keys;
    for (const auto& [key, value] : first.save())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{kSourceKey, "urn:distrho:locks", "urn:distrho:notes"}));
}

// A crafted state file holding the editor's commands does nothing: no file is written.
TEST(Lv2State, CommandsInAStateFileDoNothing) {
    Lv2Module module;
    Lv2Host host;
    const std::string written = brinmoor::test::programScratchFolder() / "lv2-crafted-export.mid";
    std::remove(written.c_str());
    Lv2Instance plugin(module, host);
    plugin.restore({{"urn:distrho:notes", {LV2_ATOM__String, "100 4 4 1\n0 1 60 100 0 0 0\n"}},
                    {"urn:distrho:generate", {LV2_ATOM__String, "1"}},
                    {"urn:distrho:export", {LV2_ATOM__String, "0|" + written}},
                    {"urn:distrho:action", {LV2_ATOM__String, "lockall"}}});
    // A fixed span is the point: through LV2 the worker cannot be watched, and 300 ms (stretched
    // for slow runs) hold six of its wake-ups, longer than any job here.
    std::this_thread::sleep_for(brinmoor::test::scaled(std::chrono::milliseconds(300)));
    EXPECT_FALSE(std::ifstream(written).good());
    EXPECT_EQ(plugin.save()["urn:distrho:locks"].value, "");
}

// The properties the bundle declares patch:writable, as a host reads them from its description.
std::set<std::string> writableProperties() {
    std::ifstream description(std::string(BRINMOOR_LV2_BUNDLE) + "Brinmoor-Assistant.ttl");
    const std::string text((std::istreambuf_iterator<char>(description)), std::istreambuf_iterator<char>());
    std::set<std::string> writable;
    const std::regex declaration("patch:writable <([^>]*)>");
    for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m)
        writable.insert((*m)[1]);
    return writable;
}

// Opening the editor asks the plug-in for its states. A host takes a patch:Set only for a property
// the plug-in declares patch:writable (Ardour logs "patch:Set for unknown property" for any other,
// twice per opening with the info and view outputs): those reach the editor as DPF's own key/value
// messages instead.
TEST(Lv2State, OpeningTheEditorSendsNoPatchSetForAPropertyTheHostCannotWrite) {
    const std::set<std::string> writable = writableProperties();
    ASSERT_EQ(writable, (std::set<std::string>{kSourceKey}));
    Lv2Module module;
    Lv2Host host;
    Lv2Instance plugin(module, host);
    plugin.activate();
    plugin.restore({{kSourceKey, {LV2_ATOM__Path, "/home/ana/frases/idea.mid"}}});
    plugin.run();
    plugin.sendUiHello();
    plugin.run();
    const Lv2Instance::OutputEvents sent = plugin.outputEvents();
    for (const std::string& property : sent.patchSetProperties)
        EXPECT_EQ(writable.count(property), 1u) << "patch:Set for " << property;
    EXPECT_EQ(sent.patchSetProperties, (std::vector<std::string>{kSourceKey}));
    const std::set<std::string> keys(sent.keyValueKeys.begin(), sent.keyValueKeys.end());
    EXPECT_EQ(keys.count("info"), 1u) << "the editor still hears of the outputs";
    EXPECT_EQ(keys.count("view"), 1u);
}

// A source file on disk that changes between reopenings: one short note at the given pitch.
void writeOneNoteFile(const std::string& path, int32_t pitch) {
    const std::vector<uint8_t> bytes = buildMidiFileBytes(phraseOf({{0, 0.2, pitch}}), kExportAll);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The saved phrase wins over the source file, also when the file changed on disk since the save:
// LV2 hands the path over after the phrase, so the file is never imported over it.
TEST(Lv2State, ReopeningKeepsTheSavedPhraseWhenTheFileChanged) {
    Lv2Module module;
    Lv2Host host;
    const std::string path = brinmoor::test::programScratchFolder() / "lv2-reopen-source.mid";
    const std::string notes = "90 4 4 3\n0 1 62 100 0 0 0\n1 1 66 100 0 1 0\n2 1 69 100 0 2 0\n";
    const StoredState project = {{"urn:distrho:locks", {LV2_ATOM__String, "0 2 "}},
                                 {"urn:distrho:notes", {LV2_ATOM__String, notes}},
                                 {kSourceKey, {LV2_ATOM__Path, path}}};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        writeOneNoteFile(path, 48 + round);
        Lv2Instance reopened(module, host);
        reopened.restore(project);
        // A fixed span is the point (the worker cannot be watched through LV2): an import of this
        // one-note file would be done within it.
        std::this_thread::sleep_for(brinmoor::test::scaled(std::chrono::milliseconds(60)));
        StoredState again = reopened.save();
        EXPECT_EQ(again["urn:distrho:notes"].value, notes);
        EXPECT_EQ(again["urn:distrho:locks"].value, "0 2 ");
        EXPECT_EQ(again[kSourceKey].value, path);
    }
    std::remove(path.c_str());
}

// ---- Reopening with the settings as an LV2 host hands them back ---------------------------------

constexpr uint32_t kKey = 0, kScale = 1, kPreserve = 6, kChords = 8, kStatus = 19, kDirty = 20;
// The defaults of the 18 input parameters, in index order (what a fresh host port holds).
constexpr float kDefaults[18] = {0, 1, 100, 70, 0, 100, 80, 0, 0, 1, 100, 0, -12, 0, 0, 1, 0, 0};

// Runs blocks until status and dirty are the wanted ones for a few blocks; false after ten seconds.
bool settlesAt(Lv2Instance& plugin, float status, float dirty) {
    int steady = 0;
    return brinmoor::test::waitFor(
        [&] {
            plugin.run();
            steady = plugin.control(kStatus) == status && plugin.control(kDirty) == dirty ? steady + 1 : 0;
            return steady >= 3;
        },
        std::chrono::seconds(10));
}

// A project saved after the proposals were made with key 9, scale 2, preserve 40, chords on and two
// locks reopens fifty times, with the settings on the ports before the restore, after it (a while
// later, with pauses) or half and half, and the source file changed on disk in between: each time
// the saved phrase and locks, and the proposals ready (status 3) and up to date (dirty 0).
TEST(Lv2State, EveryReopeningEndsWithTheSavedPhraseAndReadyProposals) {
    Lv2Module module;
    Lv2Host host;
    const std::string path = brinmoor::test::programScratchFolder() / "lv2-soak-source.mid";
    const std::string notes =
        "90 4 4 4\n0 1 62 100 0 0 0\n1 1 66 100 0 1 0\n2 1 69 100 0 2 0\n3 1 74 90 0 3 0\n";
    StoredState project;
    std::array<float, 18> settings{};
    {
        Lv2Instance saving(module, host);
        saving.activate();
        for (uint32_t i = 0; i < 18; ++i)
            saving.control(i) = kDefaults[i];
        saving.control(kKey) = 9;
        saving.control(kScale) = 2;
        saving.control(kPreserve) = 40;
        saving.control(kChords) = 1;
        saving.run();
        saving.restore({{"urn:distrho:notes", {LV2_ATOM__String, notes}},
                        {"urn:distrho:locks", {LV2_ATOM__String, "1 3 "}},
                        {kSourceKey, {LV2_ATOM__Path, path}}});
        ASSERT_TRUE(settlesAt(saving, 3, 0));
        project = saving.save();
        for (uint32_t i = 0; i < 18; ++i)
            settings[i] = saving.control(i);
    }
    std::mt19937 random(20);
    std::uniform_int_distribution<int> pause(0, 25);
    for (int round = 0; round < 50; ++round) {
        const int delivery = round % 3; // 0 before, 1 after, 2 half and half
        SCOPED_TRACE("reopening " + std::to_string(round) + ", delivery " + std::to_string(delivery));
        writeOneNoteFile(path, 40 + round);
        Lv2Instance reopened(module, host);
        reopened.activate();
        for (uint32_t i = 0; i < 18; ++i)
            reopened.control(i) = delivery == 0 || (delivery == 2 && i < 9) ? settings[i] : kDefaults[i];
        reopened.run();
        reopened.restore(project);
        for (uint32_t i = 0; i < 18; ++i) {
            if (reopened.control(i) == settings[i]) continue;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause(random) / 4);
            while (std::chrono::steady_clock::now() < end)
                reopened.run();
            reopened.control(i) = settings[i];
            reopened.run();
        }
        ASSERT_TRUE(settlesAt(reopened, 3, 0))
            << "status " << reopened.control(kStatus) << " dirty " << reopened.control(kDirty);
        StoredState again = reopened.save();
        EXPECT_EQ(again["urn:distrho:notes"].value, notes);
        EXPECT_EQ(again["urn:distrho:locks"].value, "1 3 ");
        EXPECT_EQ(again[kSourceKey].value, path);
    }
    std::remove(path.c_str());
}

} // namespace
} // namespace brinmoor::test
