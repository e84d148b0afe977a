// SPDX-License-Identifier: ISC
#include "PresetDiscovery.h"

#include <cstring>
#include <stdexcept>

namespace brinmoor::hosts {

namespace {

std::string text(const char* s) {
    return s != nullptr ? s : "";
}

// The indexer a provider declares its locations to.
struct Indexer {
    // Holds the locations in the order the provider declares them.
    std::vector<PresetLocation> locations;
    // The C struct handed to the provider. Its indexer_data points back at this Indexer, so an
    // Indexer must stay where it was built while the provider can call it; a copy would still send
    // declarations to the original.
    clap_preset_discovery_indexer_t clap{};

    Indexer() {
        clap.clap_version = CLAP_VERSION;
        clap.name = "Brinmoor test host";
        clap.vendor = "Brinmoor";
        clap.url = "";
        clap.version = "1";
        clap.indexer_data = this;
        // A filetype is only checked for a name and then dropped; returning true accepts it.
        clap.declare_filetype = [](const clap_preset_discovery_indexer_t*,
                                   const clap_preset_discovery_filetype_t* filetype) {
            return filetype != nullptr && filetype->name != nullptr;
        };
        // Copies each named location into locations. A null location pointer leaves path unset,
        // which marks a location inside the plug-in. A null or unnamed location is refused with
        // false and not recorded.
        clap.declare_location = [](const clap_preset_discovery_indexer_t* indexer,
                                   const clap_preset_discovery_location_t* location) {
            if (location == nullptr || location->name == nullptr) return false;
            PresetLocation l;
            l.name = location->name;
            l.kind = location->kind;
            l.flags = location->flags;
            if (location->location != nullptr) l.path = location->location;
            static_cast<Indexer*>(indexer->indexer_data)->locations.push_back(l);
            return true;
        };
        // Soundpacks are accepted but not recorded.
        clap.declare_soundpack = [](const clap_preset_discovery_indexer_t*,
                                    const clap_preset_discovery_soundpack_t* soundpack) {
            return soundpack != nullptr;
        };
        // The host offers no indexer extensions, so every query gets null.
        clap.get_extension = [](const clap_preset_discovery_indexer_t*, const char*) -> const void* {
            return nullptr;
        };
    }
};

// The receiver of one location's presets; a call before begin_preset is an error of the provider.
struct Receiver {
    // Refers to an entry of the PresetProvider's locations vector, which must not be resized while
    // this Receiver lives. Each begun preset gets a copy of it.
    const PresetLocation& location;
    std::vector<DiscoveredPreset> presets;
    // Holds only the last problem reported: on_error and any call before begin_preset each
    // overwrite it, and index turns a non-empty value into an exception.
    std::string error;
    clap_preset_discovery_metadata_receiver_t clap{};

    explicit Receiver(const PresetLocation& where) : location(where) {
        clap.receiver_data = this;
        clap.on_error = [](const clap_preset_discovery_metadata_receiver_t* r, int32_t, const char* message) {
            self(r).error = "on_error: " + text(message);
        };
        // Each begin_preset opens a new preset at the back of presets, and later metadata calls
        // apply to that most recent one. A null name becomes empty, and a null load key leaves
        // loadKey unset, which main prints as (none).
        clap.begin_preset = [](const clap_preset_discovery_metadata_receiver_t* r, const char* name,
                               const char* loadKey) {
            DiscoveredPreset p;
            p.name = text(name);
            if (loadKey != nullptr) p.loadKey = loadKey;
            p.location = self(r).location;
            self(r).presets.push_back(p);
            return true;
        };
        clap.add_plugin_id = [](const clap_preset_discovery_metadata_receiver_t* r,
                                const clap_universal_plugin_id_t* id) {
            // Records the id as abi, a colon, then id, e.g. clap:some.plugin; a null part becomes
            // empty.
            if (DiscoveredPreset* p = current(r, "add_plugin_id"))
                p->pluginIds.push_back(text(id->abi) + ":" + text(id->id));
        };
        // Metadata this host does not keep is still checked for order, so a provider that sends it
        // before any begin_preset is reported.
        clap.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver_t* r, const char*) {
            current(r, "set_soundpack_id");
        };
        clap.set_flags = [](const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
            if (DiscoveredPreset* p = current(r, "set_flags")) p->flags = flags;
        };
        clap.add_creator = [](const clap_preset_discovery_metadata_receiver_t* r, const char*) {
            current(r, "add_creator");
        };
        clap.set_description = [](const clap_preset_discovery_metadata_receiver_t* r, const char*) {
            current(r, "set_description");
        };
        clap.set_timestamps = [](const clap_preset_discovery_metadata_receiver_t* r, clap_timestamp_t,
                                 clap_timestamp_t) { current(r, "set_timestamps"); };
        clap.add_feature = [](const clap_preset_discovery_metadata_receiver_t* r, const char*) {
            current(r, "add_feature");
        };
        clap.add_extra_info = [](const clap_preset_discovery_metadata_receiver_t* r, const char*,
                                 const char*) { current(r, "add_extra_info"); };
    }

    // Recovers the Receiver from the receiver_data set in the constructor.
    static Receiver& self(const clap_preset_discovery_metadata_receiver_t* r) {
        return *static_cast<Receiver*>(r->receiver_data);
    }
    // Returns the preset the metadata belongs to, which is the last one begun. With none begun, it
    // records which call came too early and returns null, so the caller drops the value.
    static DiscoveredPreset* current(const clap_preset_discovery_metadata_receiver_t* r, const char* call) {
        Receiver& me = self(r);
        if (me.presets.empty()) {
            me.error = std::string(call) + " before begin_preset";
            return nullptr;
        }
        return &me.presets.back();
    }
};

// Creates one provider, lets init declare its locations, then asks it for the metadata of each
// location inside the plug-in, collecting presets in location order.
PresetProvider index(const clap_preset_discovery_factory_t& factory,
                     const clap_preset_discovery_provider_descriptor_t& descriptor) {
    PresetProvider result;
    result.id = text(descriptor.id);
    result.name = text(descriptor.name);
    result.vendor = text(descriptor.vendor);

    // The provider gets a pointer to indexer.clap, so indexer stays alive in this scope until
    // after destroy.
    Indexer indexer;
    const clap_preset_discovery_provider_t* provider = factory.create(&factory, &indexer.clap, descriptor.id);
    if (provider == nullptr) throw std::runtime_error("preset provider " + result.id + " cannot be created");
    const bool initialised = provider->init(provider);
    // Locations are copied right after init, so only those declared by then are kept. They are
    // copied even when init failed.
    result.locations = indexer.locations;
    std::string error;
    if (!initialised) error = "preset provider " + result.id + " failed to init";

    // After the first error, later locations are skipped, but the loop still ends normally so
    // destroy runs before the throw. File locations are never read.
    for (const PresetLocation& location : result.locations) {
        if (!error.empty() || location.kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) continue;
        Receiver receiver(location);
        const bool read = provider->get_metadata(
            provider, location.kind, location.path ? location.path->c_str() : nullptr, &receiver.clap);
        // A failed read takes precedence over a receiver error for the message. Presets gathered
        // before either are still appended, though the throw below discards the whole result.
        if (!read)
            error = "preset provider " + result.id + " cannot read location " + location.name;
        else if (!receiver.error.empty())
            error = "preset provider " + result.id + ": " + receiver.error;
        result.presets.insert(result.presets.end(), receiver.presets.begin(), receiver.presets.end());
    }
    // Runs before any throw, so a provider that reported an error is still destroyed.
    provider->destroy(provider);
    if (!error.empty()) throw std::runtime_error(error);
    return result;
}

} // namespace

// Indexes providers in factory order. A missing descriptor or any provider error throws and
// discards the providers already indexed. A factory that reports zero providers gives the same
// empty list as no factory.
std::vector<PresetProvider> discoverPresets(const ClapModule& module) {
    std::vector<PresetProvider> providers;
    const clap_preset_discovery_factory_t* factory = module.presetDiscoveryFactory();
    if (factory == nullptr) return providers;
    const uint32_t count = factory->count(factory);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_preset_discovery_provider_descriptor_t* descriptor = factory->get_descriptor(factory, i);
        if (descriptor == nullptr || descriptor->id == nullptr)
            throw std::runtime_error("preset provider " + std::to_string(i) + " has no descriptor");
        providers.push_back(index(*factory, *descriptor));
    }
    return providers;
}

} // namespace brinmoor::hosts
