// SPDX-License-Identifier: ISC
#pragma once

// The VST3 C interface as DPF bundles it (travesty), plus small helpers shared by the host's files.

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"
#include "travesty/host.h"

#include <cstddef>
#include <string>

namespace brinmoor::vst3 {

// A VST3 UTF-16 string (at most `capacity` units, zero-terminated) as UTF-8.
std::string fromUtf16(const int16_t* text, size_t capacity);

// Drops one reference of a plug-in object and forgets the pointer.
template <class Object> void release(Object**& object) {
    if (object != nullptr) v3_cpp_obj_unref(object);
    object = nullptr;
}

} // namespace brinmoor::vst3
