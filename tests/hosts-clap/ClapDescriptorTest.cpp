// SPDX-License-Identifier: ISC
// What a CLAP host sees of Brinmoor Assistant before it plays a note.

#include "BrinmoorVersion.h"
#include "ClapTestSupport.h"
#include "PluginDescription.h"

#include "clap/ext/params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

using hosts::ParamInfo;

// One expected row per host-visible parameter; symbol is compared with the module field of
// ParamInfo, not with its name.
struct ExpectedParameter {
    const char* symbol;
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool automatable;
    bool stepped;
    bool readOnly;
};

// The host-visible parameter list, index = CLAP id. Integer and on/off parameters are stepped;
// the four outputs are read-only and not automatable.
const ExpectedParameter kExpected[] = {
    {"key", "Tonalidad", 0, 11, 0, true, true, false},
    {"scale", "Escala", 0, 3, 1, true, true, false},
    {"correct", "Corregir notas", 0, 100, 100, true, false, false},
    {"quantize", "Ajustar ritmo", 0, 100, 70, true, false, false},
    {"swing", "Swing", 0, 60, 0, true, false, false},
    {"length", "Duracion", 25, 175, 100, true, false, false},
    {"preserve", "Conservar idea", 0, 100, 80, true, false, false},
    {"style", "Intencion", 0, 3, 0, true, true, false},
    {"chords", "Completar acordes", 0, 1, 0, true, true, false},
    {"seed", "Variante", 0, 9999, 1, true, true, false},
    {"tempo", "Tempo", 30, 240, 100, true, false, false},
    {"sound", "Sonido", 0, 2, 0, true, true, false},
    {"level", "Escucha", -36, 0, -12, true, false, false},
    {"variation", "Propuesta", 0, 3, 0, true, true, false},
    {"play", "Escuchar", 0, 1, 0, true, true, false},
    {"loop", "Repetir", 0, 1, 1, true, true, false},
    {"record", "Grabar MIDI", 0, 1, 0, true, true, false},
    {"bypass", "Silenciar", 0, 1, 0, true, true, false},
    {"position", "Posicion", 0, 100, 0, false, false, true},
    {"status", "Estado", 0, 9, 0, false, false, true},
    {"dirty", "Pendiente", 0, 1, 1, false, false, true},
    {"outpeak", "Pico salida", -90, 12, -90, false, false, true},
};

// SetUp creates a fresh instance and captures its description before the test body runs, so every
// test reads what a newly created, unactivated plug-in reports.
class ClapDescriptor : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin = newAssistant();
        seen = hosts::describePlugin(*plugin);
    }
    std::unique_ptr<hosts::ClapPlugin> plugin;
    hosts::PluginDescription seen;
};

// The module's factory must offer one descriptor only, and its CLAP version must be one the
// headers accept.
TEST(ClapModuleTest, ListsExactlyTheAssistant) {
    const auto descriptors = assistantModule().descriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_STREQ(descriptors[0]->id, "audio.brinmoor.assistant");
    EXPECT_TRUE(clap_version_is_compatible(descriptors[0]->clap_version));
}

TEST_F(ClapDescriptor, IdentityAndFeatures) {
    EXPECT_EQ(seen.id, "audio.brinmoor.assistant");
    EXPECT_EQ(seen.name, "Brinmoor Assistant");
    EXPECT_EQ(seen.vendor, "Brinmoor");
    EXPECT_EQ(seen.description, "Brinmoor Assistant: local MIDI composition, note correction, rhythm, locked "
                                "notes, chord suggestions and three variations.");
    EXPECT_EQ(seen.features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
    // the product version, as the VST3 build shows it
    EXPECT_EQ(seen.version, kVersionString);
}

// probeModule is a separate plug-in built by the same wrapper, so a version other than the
// assistant's shows the descriptor takes each plug-in's own value.
TEST(ClapModuleTest, TheVersionComesFromThePluginItself) {
    // the probe says 1.0.0 in its getVersion(): the wrapper writes what each plug-in declares
    const auto descriptors = probeModule().descriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_STREQ(descriptors[0]->version, "1.0.0");
}

// Every id misses in a different way: an extra suffix, a shorter prefix, a trailing space, other
// letter case, another plug-in's id, empty and null; each must yield nullptr.
TEST(ClapModuleTest, CreatesNothingForAnIdThatIsNotTheAssistant) {
    const clap_plugin_factory_t& factory = assistantModule().factory();
    clap_host_t host{};
    host.clap_version = CLAP_VERSION;
    host.name = "Brinmoor test host";
    host.vendor = host.url = host.version = "";
    for (const char* id : {"audio.brinmoor.assistant_GARBAGE_THAT_SHOULD_NOT_MATCH", "audio.brinmoor",
                           "audio.brinmoor.assistant ", "AUDIO.BRINMOOR.ASSISTANT",
                           "audio.brinmoor.clap-probe", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(id != nullptr ? id : "(null)");
        const clap_plugin_t* plugin = factory.create_plugin(&factory, &host, id);
        EXPECT_EQ(plugin, nullptr);
        // Destroys any plug-in wrongly created so a failing case does not leak it.
        if (plugin != nullptr) plugin->destroy(plugin);
    }
    // The test-side ClapPlugin constructor turns a refused id into std::runtime_error.
    EXPECT_THROW(hosts::ClapPlugin(assistantModule(), "audio.brinmoor.assistant.v2"), std::runtime_error);
}

TEST_F(ClapDescriptor, TwoOutputChannelsAndNoAudioInput) {
    EXPECT_TRUE(seen.audioInputs.empty());
    // Channels are summed across every output port first, so the total of two is checked even if
    // the port count is wrong.
    unsigned outputChannels = 0;
    for (const hosts::AudioPortInfo& port : seen.audioOutputs)
        outputChannels += port.channelCount;
    EXPECT_EQ(outputChannels, 2u);
    ASSERT_EQ(seen.audioOutputs.size(), 1u);
    EXPECT_NE(seen.audioOutputs[0].flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
}

TEST_F(ClapDescriptor, OneMidiNoteInputAndNoNoteOutput) {
    ASSERT_EQ(seen.noteInputs.size(), 1u);
    EXPECT_NE(seen.noteInputs[0].supportedDialects & CLAP_NOTE_DIALECT_MIDI, 0u);
    EXPECT_EQ(seen.noteInputs[0].preferredDialect, static_cast<uint32_t>(CLAP_NOTE_DIALECT_MIDI));
    EXPECT_TRUE(seen.noteOutputs.empty());
}

TEST_F(ClapDescriptor, SupportsStateAndLoadsPresets) {
    EXPECT_TRUE(seen.hasState);
    // the programs are presets stored inside the plug-in (ClapPresetTest.cpp)
    EXPECT_TRUE(plugin->hasExtension("clap.preset-load/2"));
    EXPECT_TRUE(plugin->hasExtension("clap.preset-load.draft/2"));
    EXPECT_NE(assistantModule().presetDiscoveryFactory(), nullptr);
}

// Index equals the CLAP id; flags must carry neither bypass nor hidden, so even the "bypass"
// parameter is not flagged as the host's own bypass.
TEST_F(ClapDescriptor, TwentyTwoParametersAsDeclared) {
    ASSERT_EQ(seen.parameters.size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const ExpectedParameter& want = kExpected[i];
        const ParamInfo& got = seen.parameters[i];
        SCOPED_TRACE(want.symbol);
        EXPECT_EQ(got.id, i);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.module, want.symbol);
        EXPECT_EQ(got.minValue, want.minimum);
        EXPECT_EQ(got.maxValue, want.maximum);
        EXPECT_EQ(got.defaultValue, want.defaultValue);
        EXPECT_EQ(got.automatable(), want.automatable);
        EXPECT_EQ(got.stepped(), want.stepped);
        EXPECT_EQ(got.readOnly(), want.readOnly);
        // Stepped, automatable and read-only come through the ParamInfo helpers; this mask checks
        // the two remaining flags directly.
        EXPECT_EQ(got.flags & (CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_HIDDEN), 0u);
    }
}

// Values are read before any activation or process call, so the outputs must already hold their
// initial values.
TEST_F(ClapDescriptor, FreshInstanceReportsTheDefaultsAndTheInitialOutputs) {
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        SCOPED_TRACE(kExpected[i].symbol);
        const auto value = plugin->parameterValue(static_cast<uint32_t>(i));
        ASSERT_TRUE(value.has_value());
        // outputs included: dirty 1, status 0, position 0, outpeak -90
        EXPECT_EQ(*value, kExpected[i].defaultValue);
    }
}

TEST_F(ClapDescriptor, ValueTextsCarryNoUnits) {
    // DPF's CLAP wrapper prints the number alone (see the README's notes on formats)
    EXPECT_EQ(plugin->valueToText(0, 7.0).value_or(""), "7");
    const std::string tempo = plugin->valueToText(10, 133.5).value_or("");
    // rfind with position 0 only matches at the start, so this accepts "133.5" followed by extra
    // digits but rejects any text before the number.
    EXPECT_EQ(tempo.rfind("133.5", 0), 0u) << tempo;
    EXPECT_EQ(tempo.find("BPM"), std::string::npos) << tempo;
}

// Each line is searched as an exact substring, including spacing and the trailing newline, so a
// change in formatDescription's layout fails here.
TEST_F(ClapDescriptor, DescribeTextListsWhatTheHostSees) {
    const std::string text = hosts::formatDescription(seen);
    for (const char* line :
         {"id:          audio.brinmoor.assistant\n", "features:    instrument synthesizer stereo\n",
          "audio inputs: 0\n", "note inputs: 1\n", "state: save/load\n", "parameters: 22\n",
          "  0 key \"Tonalidad\" [0 .. 11] default 0 automatable,stepped\n",
          "  21 outpeak \"Pico salida\" [-90 .. 12] default -90 read-only\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
} // namespace brinmoor::test
