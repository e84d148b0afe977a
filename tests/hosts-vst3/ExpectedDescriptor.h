// SPDX-License-Identifier: ISC
#pragma once

// What every DAW must see of the plug-in: its 22 parameters in index order, with the symbol DPF
// stores them under in a VST3 state.

#include <cstdint>

namespace brinmoor::test {

struct ExpectedParameter {
    const char* symbol;
    const char* name;
    const char* unit;
    double minimum;
    double maximum;
    double defaultValue;
    bool stepped; // integer or boolean: the host offers whole steps only
    bool output;  // read-only in the host; every other parameter is automatable
};

inline constexpr ExpectedParameter kExpectedParameters[] = {
    {"key", "Tonalidad", "", 0, 11, 0, true, false},
    {"scale", "Escala", "", 0, 3, 1, true, false},
    {"correct", "Corregir notas", "%", 0, 100, 100, false, false},
    {"quantize", "Ajustar ritmo", "%", 0, 100, 70, false, false},
    {"swing", "Swing", "%", 0, 60, 0, false, false},
    {"length", "Duracion", "%", 25, 175, 100, false, false},
    {"preserve", "Conservar idea", "%", 0, 100, 80, false, false},
    {"style", "Intencion", "", 0, 3, 0, true, false},
    {"chords", "Completar acordes", "", 0, 1, 0, true, false},
    {"seed", "Variante", "", 0, 9999, 1, true, false},
    {"tempo", "Tempo", "BPM", 30, 240, 100, false, false},
    {"sound", "Sonido", "", 0, 2, 0, true, false},
    {"level", "Escucha", "dB", -36, 0, -12, false, false},
    {"variation", "Propuesta", "", 0, 3, 0, true, false},
    {"play", "Escuchar", "", 0, 1, 0, true, false},
    {"loop", "Repetir", "", 0, 1, 1, true, false},
    {"record", "Grabar MIDI", "", 0, 1, 0, true, false},
    {"bypass", "Silenciar", "", 0, 1, 0, true, false},
    {"position", "Posicion", "%", 0, 100, 0, false, true},
    {"status", "Estado", "", 0, 9, 0, false, true},
    {"dirty", "Pendiente", "", 0, 1, 1, false, true},
    {"outpeak", "Pico salida", "dB", -90, 12, -90, false, true},
};

inline constexpr int kExpectedParameterCount = sizeof(kExpectedParameters) / sizeof(kExpectedParameters[0]);

inline constexpr const char* kExpectedPrograms[] = {"Sencilla", "Ritmica", "Suave", "Tensa"};

} // namespace brinmoor::test
