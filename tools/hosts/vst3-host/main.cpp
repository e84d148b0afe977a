// SPDX-License-Identifier: ISC
// vst3-host --describe PATH: prints what a DAW sees in a VST3 module and how a short session goes.

#include "Vst3Description.h"

#include <cstring>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--describe") != 0) {
        std::cerr << "usage: vst3-host --describe PATH (a .vst3 bundle or the shared library inside it)\n";
        return 2;
    }
    try {
        std::cout << brinmoor::vst3::describeModule(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "vst3-host: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
