// SPDX-License-Identifier: ISC
#include "ClapModule.h"

#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace brinmoor::hosts {

ClapModule::ClapModule(const std::string& path) : modulePath(path) {
    // `RTLD_NOW` resolves all symbols at load time, so unresolved symbols fail here rather than at
    // a later call. `RTLD_LOCAL` keeps the module's symbols out of the global namespace.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (why != nullptr ? why : "unknown error"));
    }
    pluginEntry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    if (pluginEntry == nullptr) {
        dlclose(library);
        throw std::runtime_error(path + " does not export clap_entry");
    }
    // The destructor does not run when the constructor throws, so each failure undoes only the
    // steps already taken. Because of short-circuiting, `init` is never called for an incompatible
    // version, and `deinit` is called only after `init` succeeded.
    if (!clap_version_is_compatible(pluginEntry->clap_version) || !pluginEntry->init(path.c_str())) {
        dlclose(library);
        throw std::runtime_error(path + ": clap_entry refused to initialise");
    }
    pluginFactory =
        static_cast<const clap_plugin_factory_t*>(pluginEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (pluginFactory == nullptr) {
        pluginEntry->deinit();
        dlclose(library);
        throw std::runtime_error(path + " has no plug-in factory");
    }
}

// This is the reverse order of construction: `deinit` must run before `dlclose`, because the
// entry's code lives in the library.
ClapModule::~ClapModule() {
    pluginEntry->deinit();
    dlclose(library);
}

const clap_preset_discovery_factory_t* ClapModule::presetDiscoveryFactory() const {
    // The final id is tried before the draft id, and the first factory found is returned.
    for (const char* id : {CLAP_PRESET_DISCOVERY_FACTORY_ID, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT})
        if (const void* factory = pluginEntry->get_factory(id))
            return static_cast<const clap_preset_discovery_factory_t*>(factory);
    return nullptr;
}

std::vector<const clap_plugin_descriptor_t*> ClapModule::descriptors() const {
    std::vector<const clap_plugin_descriptor_t*> result;
    // Null descriptors are skipped, so an index in the result need not match the factory's index.
    const uint32_t count = pluginFactory->get_plugin_count(pluginFactory);
    for (uint32_t i = 0; i < count; ++i)
        if (const clap_plugin_descriptor_t* d = pluginFactory->get_plugin_descriptor(pluginFactory, i))
            result.push_back(d);
    return result;
}

const clap_plugin_descriptor_t* ClapModule::findDescriptor(const std::string& id) const {
    // This is a linear search in which the first match wins; descriptors with a null id never
    // match.
    for (const clap_plugin_descriptor_t* d : descriptors())
        if (d->id != nullptr && id == d->id) return d;
    return nullptr;
}

} // namespace brinmoor::hosts
