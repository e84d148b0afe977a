// SPDX-License-Identifier: ISC
// What a DAW sees when it scans and loads the VST3 module, and a short session with it.

#include "BrinmoorVersion.h"
#include "Vst3SessionSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace brinmoor::test {
namespace {

using vst3::BusInfo;
using vst3::ParameterInfo;
using vst3::ProcessBlock;
using vst3::ProcessResult;

// Adds nothing to the shared suite. Every test reaches the loaded module through `session` and
// makes its own instance, so each one starts from a fresh plug-in.
class Vst3Descriptor : public Vst3SessionSuite {};

TEST_F(Vst3Descriptor, FactoryOffersOneInstrumentClass) {
    vst3::Vst3Module& module = session->module();
    EXPECT_EQ(module.factoryInfo().vendor, "Brinmoor");
    // Counts over every class the factory lists, so a second audio class fails here even though a
    // lookup by category would still find one.
    const auto audioClasses =
        std::count_if(module.classes().begin(), module.classes().end(),
                      [](const vst3::ClassInfo& c) { return c.category == "Audio Module Class"; });
    EXPECT_EQ(audioClasses, 1);
    const vst3::ClassInfo* c = module.findClass("Audio Module Class");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Brinmoor Assistant");
    EXPECT_EQ(c->subCategories, "Instrument|Synth");
    EXPECT_EQ(c->vendor, "Brinmoor");
    EXPECT_EQ(c->version, kVersionString);
}

TEST_F(Vst3Descriptor, BusesAreTwoOutputsAndAMidiInput) {
    auto plugin = session->instantiate();
    // An instrument has no audio input bus. It has one stereo main output and one main event input
    // for MIDI, and it sends no events out.
    EXPECT_TRUE(plugin->buses(V3_AUDIO, V3_INPUT).empty());
    const std::vector<BusInfo> outputs = plugin->buses(V3_AUDIO, V3_OUTPUT);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].channelCount, 2);
    EXPECT_EQ(outputs[0].busType, V3_MAIN);
    const std::vector<BusInfo> events = plugin->buses(V3_EVENT, V3_INPUT);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].busType, V3_MAIN);
    EXPECT_TRUE(plugin->buses(V3_EVENT, V3_OUTPUT).empty());
}

TEST_F(Vst3Descriptor, ListsTheTwentyTwoParametersInOrder) {
    auto plugin = session->instantiate();
    // Only the visible parameters are compared with the table. The program parameter and the
    // hidden helpers are left out.
    const std::vector<ParameterInfo> shown = plugin->visibleParameters();
    ASSERT_EQ(shown.size(), size_t(kExpectedParameterCount));
    for (int i = 0; i < kExpectedParameterCount; ++i) {
        const ExpectedParameter& e = kExpectedParameters[i];
        const ParameterInfo& p = shown[size_t(i)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(p.title, e.name);
        EXPECT_EQ(p.units, e.unit);
        EXPECT_DOUBLE_EQ(p.minimum, e.minimum);
        EXPECT_DOUBLE_EQ(p.maximum, e.maximum);
        // The tolerance scales with the range. For "tempo" (30 to 240) it is 1e-6 * 210 = 0.00021,
        // so a default that came back through a normalised value still matches.
        EXPECT_NEAR(p.defaultValue, e.defaultValue, 1e-6 * (e.maximum - e.minimum));
        EXPECT_EQ(p.automatable(), !e.output);
        EXPECT_EQ(p.readOnly(), e.output);
        // A stepped parameter has one step per whole number between its bounds: "key" (0 to 11)
        // gives 11 and a boolean gives 1. A continuous parameter reports 0.
        EXPECT_EQ(p.stepCount, e.stepped ? int32_t(e.maximum - e.minimum) : 0);
        if (i > 0) {
            // Checked pair by pair, so the id order and the host's list order must agree
            // throughout.
            EXPECT_EQ(p.id, shown[size_t(i) - 1].id + 1) << "ids follow the parameter order";
        }
    }
}

TEST_F(Vst3Descriptor, ProgramsAreTheFourStyles) {
    auto plugin = session->instantiate();
    const auto& all = plugin->parameters();
    // Searched in the full list, because the program parameter is not among the visible ones.
    const auto program =
        std::find_if(all.begin(), all.end(), [](const ParameterInfo& p) { return p.programChange(); });
    ASSERT_NE(program, all.end());
    constexpr int kPrograms = sizeof(kExpectedPrograms) / sizeof(kExpectedPrograms[0]);
    // Four programs make three steps. Program i sits at the normalised value i/3, so 0, 1/3, 2/3
    // and 1 must print the four names in table order.
    EXPECT_EQ(program->stepCount, kPrograms - 1);
    for (int i = 0; i < kPrograms; ++i)
        EXPECT_EQ(plugin->valueText(program->id, double(i) / (kPrograms - 1)), kExpectedPrograms[i]);
}

TEST_F(Vst3Descriptor, FreshInstanceReportsItsInitialOutputs) {
    auto plugin = session->instantiate();
    for (const char* name : {"Posicion", "Estado", "Pendiente", "Pico salida"}) {
        const ExpectedParameter* e =
            std::find_if(std::begin(kExpectedParameters), std::end(kExpectedParameters),
                         [&](const ExpectedParameter& x) { return std::string(x.name) == name; });
        // A fresh instance must already report the table defaults, for example 1 for "Pendiente"
        // and -90 for "Pico salida".
        EXPECT_DOUBLE_EQ(controllerValue(*plugin, parameterFor(*plugin, *e)), e->defaultValue) << name;
    }
}

// Takes the largest absolute sample over all channels. It starts at 0, so a result with no samples
// gives 0.
double peakOf(const ProcessResult& r) {
    float peak = 0.0f;
    for (const auto& channel : r.outputs)
        for (float s : channel)
            peak = std::max(peak, std::fabs(s));
    return peak;
}

bool allFinite(const ProcessResult& r) {
    for (const auto& channel : r.outputs)
        for (float s : channel)
            if (!std::isfinite(s)) return false;
    return true;
}

// Builds a note-on or a note-off at a frame offset within the block. A note_id of -1 is the VST3
// value for "no note id".
v3_event noteEvent(bool on, int16_t pitch, float velocity, int32_t offset) {
    v3_event e{};
    e.sample_offset = offset;
    e.type = on ? V3_EVENT_NOTE_ON : V3_EVENT_NOTE_OFF;
    if (on) {
        e.note_on.pitch = pitch;
        e.note_on.velocity = velocity;
        e.note_on.note_id = -1;
    } else {
        e.note_off.pitch = pitch;
        e.note_off.velocity = velocity;
        e.note_off.note_id = -1;
    }
    return e;
}

// Each TEST_P below runs once per rate given at the instantiation at the end: 44100 and 48000 Hz.
class Vst3Session44And48 : public Vst3Descriptor, public ::testing::WithParamInterface<double> {};

TEST_P(Vst3Session44And48, ActivatesAndProcessesSilenceWithoutNotes) {
    auto plugin = session->instantiate();
    startProcessing(*plugin, GetParam());
    for (int i = 0; i < 16; ++i) {
        ProcessBlock block;
        block.frames = 512;
        const ProcessResult r = plugin->process(block);
        ASSERT_EQ(r.result, V3_OK);
        ASSERT_EQ(r.outputs.size(), 2u);
        ASSERT_EQ(r.outputs[0].size(), 512u);
        EXPECT_TRUE(allFinite(r));
        EXPECT_LT(peakOf(r), 1e-6) << "nothing plays, nothing sounds";
    }
}

TEST_P(Vst3Session44And48, TakesNotesOnItsEventInput) {
    auto plugin = session->instantiate();
    startProcessing(*plugin, GetParam());
    // One beat of middle C at 120 BPM, played live into the instrument track.
    const int32_t beat = int32_t(GetParam() / 2.0);
    int32_t done = 0;
    double heard = 0.0;
    // Runs two beats, so the blocks after the note-off are processed as well.
    while (done < 2 * beat) {
        ProcessBlock block;
        block.frames = 512;
        if (done == 0) block.events.push_back(noteEvent(true, 60, 0.8f, 100));
        // Picks the one block whose span [done, done + 512) holds the beat. At 48 kHz, 24000 = 46
        // * 512 + 448, so the note-off goes at offset 448 of block 46.
        if (done <= beat && beat < done + 512)
            block.events.push_back(noteEvent(false, 60, 0.0f, beat - done));
        const ProcessResult r = plugin->process(block);
        ASSERT_EQ(r.result, V3_OK);
        EXPECT_TRUE(allFinite(r));
        // Only blocks that start before the note-off count, so the release tail cannot make up for
        // a silent note.
        if (done < beat) heard = std::max(heard, peakOf(r));
        done += 512;
    }
    EXPECT_GT(heard, 1e-3) << "the played note sounds through the guide synthesizer";
}

INSTANTIATE_TEST_SUITE_P(Rates, Vst3Session44And48, ::testing::Values(44100.0, 48000.0));

} // namespace
} // namespace brinmoor::test
