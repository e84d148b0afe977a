// SPDX-License-Identifier: ISC
#include "ParameterTable.h"

#include "Limits.h"

#include <cmath>

namespace brinmoor {

namespace {
// One-letter aliases that keep each row of the table below on one line.
constexpr uint32_t A = kHintAutomatable;
constexpr uint32_t B = kHintBoolean;
constexpr uint32_t I = kHintInteger;
constexpr uint32_t O = kHintOutput;
} // namespace

// Rows follow the parameter indices. The four output-hinted rows come last, after every input, and
// conformInputValue's index test reads only the inputs.
const ParameterSpec kParameters[kParameterCount] = {
    {"key", "Tonalidad", "", 0.0f, 11.0f, 0.0f, A | I},
    {"scale", "Escala", "", 0.0f, 3.0f, 1.0f, A | I},
    {"correct", "Corregir notas", "%", 0.0f, 100.0f, 100.0f, A},
    {"quantize", "Ajustar ritmo", "%", 0.0f, 100.0f, 70.0f, A},
    {"swing", "Swing", "%", 0.0f, 60.0f, 0.0f, A},
    {"length", "Duracion", "%", 25.0f, 175.0f, 100.0f, A},
    {"preserve", "Conservar idea", "%", 0.0f, 100.0f, 80.0f, A},
    {"style", "Intencion", "", 0.0f, 3.0f, 0.0f, A | I},
    {"chords", "Completar acordes", "", 0.0f, 1.0f, 0.0f, A | B | I},
    {"seed", "Variante", "", 0.0f, 9999.0f, 1.0f, A | I},
    {"tempo", "Tempo", "BPM", float(kMinTempo), float(kMaxTempo), float(kDefaultTempo), A},
    {"sound", "Sonido", "", 0.0f, 2.0f, 0.0f, A | I},
    {"level", "Escucha", "dB", -36.0f, 0.0f, -12.0f, A},
    {"variation", "Propuesta", "", 0.0f, float(kLastVariant), 0.0f, A | I},
    {"play", "Escuchar", "", 0.0f, 1.0f, 0.0f, A | B | I},
    {"loop", "Repetir", "", 0.0f, 1.0f, 1.0f, A | B | I},
    {"record", "Grabar MIDI", "", 0.0f, 1.0f, 0.0f, A | B | I},
    {"bypass", "Silenciar", "", 0.0f, 1.0f, 0.0f, A | B | I},
    {"position", "Posicion", "%", 0.0f, 100.0f, 0.0f, O},
    {"status", "Estado", "", 0.0f, 9.0f, 0.0f, O},
    {"dirty", "Pendiente", "", 0.0f, 1.0f, 1.0f, O},
    {"outpeak", "Pico salida", "dB", -90.0f, 12.0f, -90.0f, O},
};

// These four names also label the style parameter through styleName, whose range of 0 to 3 matches
// them.
const char* const kProgramNames[kProgramCount] = {"Sencilla", "Ritmica", "Suave", "Tensa"};

// Rows must follow StateIndex's order.
const StateSpec kStates[kStateCount] = {
    {"source", kStateHintFilenamePath},
    {"notes", 0},
    {"locks", 0},
    {"generate", kStateHintOnlyForDsp},
    {"export", kStateHintOnlyForDsp},
    {"action", kStateHintOnlyForDsp},
    {"info", kStateHintOnlyForUiHostReadable},
    {"view", kStateHintOnlyForUiHostReadable},
};

bool conformInputValue(int index, float& value) {
    // A rejected value is left untouched. NaN and infinities never reach the clamps.
    if (index < 0 || index >= kInputParameterCount || !std::isfinite(value)) return false;
    const ParameterSpec& p = kParameters[index];
    if (value > p.maximum) value = p.maximum;
    if (value < p.minimum) value = p.minimum;
    // Boolean parameters are also integers, so they land on 0 or 1. For example, chords 0.5
    // becomes 1, and key 10.5 becomes 11, while key 12.7 is first clamped to 11.
    if (p.isInteger()) value = std::round(value); // std::round goes half away from zero
    return true;
}

} // namespace brinmoor
