// SPDX-License-Identifier: ISC
// clap-host: loads a .clap the way a DAW does and shows what the DAW sees.

#include "ClapModule.h"
#include "ClapPlugin.h"
#include "PluginDescription.h"
#include "PresetDiscovery.h"

#include <cstring>
#include <exception>
#include <iostream>

using namespace brinmoor::hosts;

namespace {

// Prints both command forms to stderr and returns exit status 2. This is kept apart from status 1,
// which means a module that loads but fails or lists nothing.
int usage() {
    std::cerr << "usage: clap-host --describe PATH.clap\n"
                 "  lists every plug-in of the module with its ports, parameters and state support\n"
                 "       clap-host --presets PATH.clap\n"
                 "  lists the presets the module offers to a host's preset browser, with their load keys\n";
    return 2;
}

// Opens the module, then creates one plug-in per descriptor in listed order and prints its
// description. Each ClapPlugin goes out of scope before the next is created. An empty list exits
// with 1.
int describe(const char* path) {
    ClapModule module(path);
    const auto descriptors = module.descriptors();
    if (descriptors.empty()) {
        std::cerr << path << ": the module lists no plug-in\n";
        return 1;
    }
    for (const clap_plugin_descriptor_t* d : descriptors) {
        ClapPlugin plugin(module, d->id);
        std::cout << formatDescription(describePlugin(plugin));
    }
    return 0;
}

int presets(const char* path) {
    ClapModule module(path);
    const std::vector<PresetProvider> providers = discoverPresets(module);
    // An empty list covers both a module without a preset-discovery factory and one whose factory
    // has no provider.
    if (providers.empty()) {
        std::cerr << path << ": the module offers no preset discovery\n";
        return 1;
    }
    for (const PresetProvider& provider : providers) {
        std::cout << "provider " << provider.id << " \"" << provider.name << "\"\n";
        // Prints one line per preset, e.g. "Init" load key (none) in "Factory" for clap:x.y. With
        // no plugin ids, the line ends at "for".
        for (const DiscoveredPreset& preset : provider.presets) {
            std::cout << "  \"" << preset.name << "\" load key " << preset.loadKey.value_or("(none)")
                      << " in \"" << preset.location.name << "\" for";
            for (const std::string& id : preset.pluginIds)
                std::cout << " " << id;
            std::cout << "\n";
        }
    }
    return 0;
}

} // namespace

// Needs exactly one mode flag and one path; any other argument count or an unknown flag prints
// usage. Exceptions from loading, describing or discovery become a one-line message and status 1.
int main(int argc, char** argv) {
    if (argc != 3) return usage();
    const bool describing = std::strcmp(argv[1], "--describe") == 0;
    if (!describing && std::strcmp(argv[1], "--presets") != 0) return usage();
    try {
        return describing ? describe(argv[2]) : presets(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "clap-host: " << e.what() << "\n";
        return 1;
    }
}
