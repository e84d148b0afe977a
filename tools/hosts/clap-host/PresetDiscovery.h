// SPDX-License-Identifier: ISC
#pragma once

#include "ClapModule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brinmoor::hosts {

// One place where a provider keeps presets. A location inside the plug-in has no path.
struct PresetLocation {
    std::string name;
    uint32_t kind = 0;  // CLAP_PRESET_DISCOVERY_LOCATION_*
    uint32_t flags = 0; // CLAP_PRESET_DISCOVERY_IS_*
    std::optional<std::string> path;
};

// One preset as a host's browser lists it: where it is, how to load it, which plug-ins take it.
struct DiscoveredPreset {
    std::string name;
    std::optional<std::string> loadKey;
    uint32_t flags = 0;
    PresetLocation location;
    std::vector<std::string> pluginIds; // "abi:id", e.g. "clap:audio.brinmoor.assistant"
};

struct PresetProvider {
    std::string id;
    std::string name;
    std::string vendor;
    std::vector<PresetLocation> locations;
    std::vector<DiscoveredPreset> presets;
};

// Indexes a module's presets the way a host's preset browser does: every provider of its
// preset-discovery factory is created and initialised, and every location it declares inside the
// plug-in is crawled (file locations are listed but not crawled). An empty list when the module
// has no such factory. Throws std::runtime_error when a provider misbehaves.
std::vector<PresetProvider> discoverPresets(const ClapModule& module);

} // namespace brinmoor::hosts
