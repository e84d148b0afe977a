// SPDX-License-Identifier: ISC
#pragma once

// What every state fuzzer asks of the state a module saves after a load: DPF's layout is intact,
// and the `notes` and `locks` values in it read back, so the project can be opened again.

#include "FuzzRequire.h"
#include "StateTexts.h"
#include "UserError.h"

#include <cstdio>
#include <map>
#include <string>

namespace brinmoor::fuzz {

inline void requireReadable(const std::map<std::string, std::string>& states) {
    const auto notes = states.find("notes");
    if (notes != states.end() && !notes->second.empty()) {
        try {
            (void)parseNotesText(notes->second);
        } catch (const UserError&) {
            require(false, "the saved notes read back");
        }
    }
    const auto locks = states.find("locks");
    if (locks != states.end()) {
        try {
            (void)parseLocksText(locks->second);
        } catch (const UserError&) {
            require(false, "the saved locks read back");
        }
    }
}

} // namespace brinmoor::fuzz
