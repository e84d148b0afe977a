// The LV2 build's saved state as an LV2 host (lilv, Ardour, Carla) receives it: the `source` file
// path is stored only when it names a file, so a project without an import restores without one.

#include "lv2/atom.h"
#include "lv2/buf-size.h"
#include "lv2/lv2.h"
#include "lv2/options.h"
#include "lv2/state.h"
#include "lv2/urid.h"
#include "lv2/worker.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <map>
#include <stdexcept>
#include <string>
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

  private:
    const Lv2Module& module_;
    Lv2Host& host_;
    LV2_URID_Map map_;
    LV2_Worker_Schedule schedule_;
    int32_t blockLength_;
    LV2_Options_Option options_[2];
    LV2_Feature mapFeature_, workerFeature_, optionsFeature_;
    LV2_Handle handle_ = nullptr;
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

} // namespace
} // namespace brinmoor::test
