// SPDX-License-Identifier: ISC
#pragma once

#include "clap/entry.h"
#include "clap/factory/preset-discovery.h"
#include "clap/plugin-factory.h"

#include <string>
#include <vector>

namespace brinmoor::hosts {

// One loaded .clap file: dlopen, clap_entry->init and the plug-in factory, undone in reverse order.
class ClapModule {
  public:
    // Throws std::runtime_error with the reason when the file cannot be loaded as a CLAP module.
    explicit ClapModule(const std::string& path);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    const std::string& path() const { return modulePath; }
    const clap_plugin_entry_t& entry() const { return *pluginEntry; }
    const clap_plugin_factory_t& factory() const { return *pluginFactory; }
    // The preset-discovery factory (or its draft id), or nullptr when the module has none.
    const clap_preset_discovery_factory_t* presetDiscoveryFactory() const;

    // The descriptors the factory lists, in factory order.
    std::vector<const clap_plugin_descriptor_t*> descriptors() const;
    // The descriptor with this id, or nullptr.
    const clap_plugin_descriptor_t* findDescriptor(const std::string& id) const;

  private:
    std::string modulePath;
    void* library = nullptr;
    const clap_plugin_entry_t* pluginEntry = nullptr;
    const clap_plugin_factory_t* pluginFactory = nullptr;
};

} // namespace brinmoor::hosts
