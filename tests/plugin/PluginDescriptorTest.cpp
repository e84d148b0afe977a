// SPDX-License-Identifier: ISC
// BrinmoorPlugin's declarations as DPF reads them for every format, through DPF's PluginExporter.

#include "BrinmoorVersion.h"
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace brinmoor::test {
namespace {

// DPF's hint bits
constexpr uint32_t A = 0x01, B = 0x02, I = 0x04, O = 0x10;

// One row of the expected parameter table, compared field by field with what the harness reports
// for the same index.
struct Declared {
    const char* symbol;
    const char* name;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
    uint32_t hints;
};

// Row order is index order, so the four rows hinted O alone sit at indices 18 to 21, which the
// initial-value test below reads by number; inserting a row shifts them.
const Declared kParameters[] = {
    {"key", "Tonalidad", "", 0, 11, 0, A | I},
    {"scale", "Escala", "", 0, 3, 1, A | I},
    {"correct", "Corregir notas", "%", 0, 100, 100, A},
    {"quantize", "Ajustar ritmo", "%", 0, 100, 70, A},
    {"swing", "Swing", "%", 0, 60, 0, A},
    {"length", "Duracion", "%", 25, 175, 100, A},
    {"preserve", "Conservar idea", "%", 0, 100, 80, A},
    {"style", "Intencion", "", 0, 3, 0, A | I},
    {"chords", "Completar acordes", "", 0, 1, 0, A | B | I},
    {"seed", "Variante", "", 0, 9999, 1, A | I},
    {"tempo", "Tempo", "BPM", 30, 240, 100, A},
    {"sound", "Sonido", "", 0, 2, 0, A | I},
    {"level", "Escucha", "dB", -36, 0, -12, A},
    {"variation", "Propuesta", "", 0, 3, 0, A | I},
    {"play", "Escuchar", "", 0, 1, 0, A | B | I},
    {"loop", "Repetir", "", 0, 1, 1, A | B | I},
    {"record", "Grabar MIDI", "", 0, 1, 0, A | B | I},
    {"bypass", "Silenciar", "", 0, 1, 0, A | B | I},
    {"position", "Posicion", "%", 0, 100, 0, O},
    {"status", "Estado", "", 0, 9, 0, O},
    {"dirty", "Pendiente", "", 0, 1, 1, O},
    {"outpeak", "Pico salida", "dB", -90, 12, -90, O},
};

// Index i is the program that the style test below expects to set parameter 7 to i, so Sencilla is
// 0 and Tensa is 3.
const char* const kPrograms[] = {"Sencilla", "Ritmica", "Suave", "Tensa"};

struct DeclaredState {
    const char* key;
    uint32_t hints;
};

// Each key doubles as its expected label, and hints are compared as whole bit patterns, so a
// single extra or missing bit fails.
const DeclaredState kStates[] = {
    // the commands are messages to the DSP (0x10): no project holds them
    {"source", 0x07}, {"notes", 0},     {"locks", 0},   {"generate", 0x10},
    {"export", 0x10}, {"action", 0x10}, {"info", 0x21}, {"view", 0x21},
};

TEST(PluginDescriptor, Identity) {
    PluginHarness plugin;
    EXPECT_EQ(plugin.name(), "Brinmoor Assistant");
    EXPECT_EQ(plugin.label(), "BrinmoorAssistant");
    EXPECT_EQ(plugin.description(), "Brinmoor Assistant: local MIDI composition, note correction, rhythm, "
                                    "locked notes, chord suggestions and three variations.");
    EXPECT_EQ(plugin.maker(), "Brinmoor");
    EXPECT_FALSE(plugin.homePage().empty());
    EXPECT_NE(plugin.license().find("ISC"), std::string::npos) << "DPF's ISC notice is part of the licence";
    // DPF's encoding of the project's version: 0.1.2 is 258.
    EXPECT_EQ(plugin.version(),
              BRINMOOR_VERSION_MAJOR * 65536u + BRINMOOR_VERSION_MINOR * 256u + BRINMOOR_VERSION_MICRO)
        << kVersionString;
    // Four characters are packed into one 32-bit id, the first in the top byte and the last in the
    // low byte.
    EXPECT_EQ(plugin.uniqueId(), ('B' << 24) | ('m' << 16) | ('a' << 8) | 's');
}

TEST(PluginDescriptor, TwentyTwoParameters) {
    PluginHarness plugin;
    // ASSERT rather than EXPECT: a count mismatch stops the test before the loop could read past
    // the table.
    ASSERT_EQ(plugin.parameterCount(), std::size(kParameters));
    for (uint32_t i = 0; i < plugin.parameterCount(); ++i) {
        const Declared& want = kParameters[i];
        const ParameterDeclaration got = plugin.parameter(i);
        SCOPED_TRACE(want.symbol);
        EXPECT_EQ(got.symbol, want.symbol);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.unit, want.unit);
        // Exact float comparison holds because every declared bound and default is a whole number,
        // which a float represents exactly.
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_EQ(got.defaultValue, want.defaultValue);
        EXPECT_EQ(got.hints, want.hints);
    }
}

TEST(PluginDescriptor, FourProgramsNamedAfterTheStyles) {
    PluginHarness plugin;
    ASSERT_EQ(plugin.programCount(), std::size(kPrograms));
    for (uint32_t i = 0; i < plugin.programCount(); ++i)
        EXPECT_EQ(plugin.programName(i), kPrograms[i]);
}

// Every state must report an empty default and a label identical to its key.
TEST(PluginDescriptor, EightStatesWithoutDefaults) {
    PluginHarness plugin;
    ASSERT_EQ(plugin.stateCount(), std::size(kStates));
    for (uint32_t i = 0; i < plugin.stateCount(); ++i) {
        const StateDeclaration got = plugin.state(i);
        SCOPED_TRACE(kStates[i].key);
        EXPECT_EQ(got.key, kStates[i].key);
        EXPECT_EQ(got.label, kStates[i].key);
        EXPECT_EQ(got.hints, kStates[i].hints);
        EXPECT_EQ(got.defaultValue, "");
    }
}

TEST(PluginDescriptor, AFreshProcessorReportsItsInitialValues) {
    PluginHarness plugin;
    // Covers inputs and outputs alike, since the table gives a default for all twenty-two.
    for (uint32_t i = 0; i < plugin.parameterCount(); ++i)
        EXPECT_EQ(plugin.parameterValue(i), kParameters[i].defaultValue) << kParameters[i].symbol;
    // the outputs spelled out: dirty 1, status 0, position 0, outpeak -90
    EXPECT_EQ(plugin.parameterValue(20), 1.0f);
    EXPECT_EQ(plugin.parameterValue(19), 0.0f);
    EXPECT_EQ(plugin.parameterValue(18), 0.0f);
    EXPECT_EQ(plugin.parameterValue(21), -90.0f);
    // The harness collects the changes the processor asks the host for, so a fresh instance must
    // have asked for none.
    EXPECT_TRUE(plugin.parameterRequests().empty()) << "nothing changed yet";
}

TEST(PluginDescriptor, ProgramsSelectTheStyle) {
    PluginHarness plugin;
    // Starting from style 0, the first load already has to move the value, and ending on 0 checks
    // a return to the default rather than a leftover value.
    for (uint32_t program : {2u, 3u, 1u, 0u}) {
        plugin.loadProgram(program);
        EXPECT_EQ(plugin.parameterValue(7), static_cast<float>(program)) << kPrograms[program];
    }
}

TEST(PluginHarnessRun, RendersFiniteBlocksAtBothRates) {
    // Each rate gets a fresh harness, activated before its eight blocks and deactivated after
    // them.
    for (double rate : {44100.0, 48000.0}) {
        HarnessOptions options;
        options.sampleRate = rate;
        PluginHarness plugin(options);
        plugin.activate();
        EXPECT_TRUE(plugin.active());
        for (int block = 0; block < 8; ++block) {
            // Block 2 carries a note that starts at frame 0 and ends at frame 300, inside the
            // 512-frame block; every other block runs with no MIDI.
            const std::vector<MidiMessage> midi =
                block == 2 ? std::vector<MidiMessage>{noteOn(0, 60), noteOff(300, 60)}
                           : std::vector<MidiMessage>{};
            const RenderedBlock out = plugin.run(512, midi);
            // Only the left size is asserted, and the loop below indexes the right channel with
            // the same bounds.
            ASSERT_EQ(out.left.size(), 512u);
            for (std::size_t i = 0; i < out.left.size(); ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << rate << " " << i;
        }
        plugin.deactivate();
        EXPECT_FALSE(plugin.active());
    }
}

} // namespace
} // namespace brinmoor::test
