// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>

namespace brinmoor {

// The `style` parameter; the plug-in's four programs carry the same names.
enum Style : int32_t {
    kSencilla = 0,
    kRitmica = 1,
    kSuave = 2,
    kTensa = 3,
};

} // namespace brinmoor
