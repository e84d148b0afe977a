// SPDX-License-Identifier: ISC
#pragma once

#include "CaptureEvent.h"
#include "Phrase.h"

#include <cstdint>

namespace brinmoor {

constexpr const char* kNoNotesCapturedText =
    "No se recibieron notas MIDI. Usa un controlador o importa .mid.";
constexpr const char* kCaptureLimitedText = "Grabacion limitada a 60 segundos / 8192 eventos. ";
static_assert(kCaptureSeconds == 60.0 && kMaxCaptureEvents == 8192, "the message names the limits");

// Turns recorded note events into a phrase at `tempo` (4/4): pairs note-ons and note-offs per
// channel and key, drops channel index 9, closes notes still held at `endTime` and keeps the notes
// in the order they were closed. Throws UserError when no note results.
Phrase captureToPhrase(const CaptureEvent* events, uint32_t count, double endTime, double tempo,
                       bool overflow);

} // namespace brinmoor
