// clap-host: loads a .clap the way a DAW does and shows what the DAW sees.

#include "ClapModule.h"
#include "ClapPlugin.h"
#include "PluginDescription.h"

#include <cstring>
#include <exception>
#include <iostream>

using namespace brinmoor::hosts;

namespace {

int usage() {
    std::cerr << "usage: clap-host --describe PATH.clap\n"
                 "  lists every plug-in of the module with its ports, parameters and state support\n";
    return 2;
}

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--describe") != 0) return usage();
    try {
        return describe(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "clap-host: " << e.what() << "\n";
        return 1;
    }
}
