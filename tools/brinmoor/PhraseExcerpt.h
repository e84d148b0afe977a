// SPDX-License-Identifier: ISC
#pragma once

#include "Phrase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace brinmoor::cli {

constexpr uint64_t kMaxBarNumber = 1000000;

struct ExcerptRequest {
    uint64_t firstBar = 1; // 1-based, inclusive
    uint64_t lastBar = 1;
    std::optional<uint32_t> track; // 1-based track chunk; every track when absent
};

// Bars A-B of a song as a phrase the plug-in imports: the notes that start inside those bars of the
// song's own meter map, moved to start at beat 0, cut where the excerpt ends; the tempo and meter
// in force where it begins. The notice says what the phrase could not keep (tempo or meter changes
// inside the excerpt, drums). Throws UserError with the user's message.
Phrase excerptSong(const uint8_t* data, std::size_t size, const ExcerptRequest& request);

} // namespace brinmoor::cli
