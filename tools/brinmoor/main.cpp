#include "Commands.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    try {
        return brinmoor::cli::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                             std::cerr);
    } catch (const std::exception& e) {
        // Anything the commands did not expect (out of memory, say) is still a clean refusal.
        std::cerr << e.what() << "\n";
        return brinmoor::cli::kExitRefused;
    }
}
