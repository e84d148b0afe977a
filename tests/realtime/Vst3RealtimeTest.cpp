// SPDX-License-Identifier: ISC
// The shipped VST3 module played from a VST3 host: a phrase recorded from the keyboard at the
// host's tempo, heard identically on both channels, and a preview that ends by itself with the host
// told that `play` is off again.

#include "ProcessContext.h"
#include "StateTexts.h"
#include "Vst3Session.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace brinmoor::test {
namespace {

using vst3::ProcessBlock;
using vst3::ProcessResult;

// Sample rate and block size shared by every block; at 120 BPM one beat is kRate / 2 = 24000
// samples, so a block advances 512 / 24000 ≈ 0.0213 beats.
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 512;

// A note-on or note-off at `offset` samples into its block, with no note id (-1) and, for a
// note-on, a fixed velocity of 0.8.
v3_event noteEvent(bool on, int16_t pitch, int32_t offset) {
    v3_event e{};
    e.sample_offset = offset;
    e.type = on ? V3_EVENT_NOTE_ON : V3_EVENT_NOTE_OFF;
    if (on) {
        e.note_on.pitch = pitch;
        e.note_on.velocity = 0.8f;
        e.note_on.note_id = -1;
    } else {
        e.note_off.pitch = pitch;
        e.note_off.note_id = -1;
    }
    return e;
}

// The largest absolute sample over every output channel of one block; 0 for a block of silence.
float peakOf(const ProcessResult& r) {
    float p = 0.0f;
    for (const auto& channel : r.outputs)
        for (float s : channel)
            p = std::max(p, std::fabs(s));
    return p;
}

class Vst3Realtime : public ::testing::Test {
  protected:
    void SetUp() override {
        session = std::make_unique<Vst3Session>(BRINMOOR_VST3_BUNDLE);
        plugin = session->instantiate();
        startProcessing(*plugin, kRate, kBlock);
        // Parameters are looked up by their displayed names, so the assertion below ends the test
        // if any name is not found.
        record = plugin->findParameter("Grabar MIDI");
        play = plugin->findParameter("Escuchar");
        loop = plugin->findParameter("Repetir");
        ASSERT_TRUE(record && play && loop);
    }

    // One block at the host's 120 BPM, with a parameter written at its start if asked.
    ProcessResult block(std::vector<v3_event> events = {}, const vst3::ParameterInfo* write = nullptr,
                        double plain = 0.0) {
        ProcessBlock b;
        b.frames = kBlock;
        b.events = std::move(events);
        b.context = vst3::musicalContext(kRate, 120.0, beats, 4, 4);
        if (write != nullptr) {
            // The plain value is converted to normalized form, set on the plug-in and also queued
            // as a change at sample 0, so the parameter's value and the change the block carries
            // agree.
            const double normalized = plugin->toNormalized(write->id, plain);
            plugin->setNormalized(write->id, normalized);
            b.changes.push_back({write->id, 0, normalized});
        }
        // Advanced after the context is built, so each block's context carries the beat at which
        // that block starts.
        beats += kBlock / (kRate / 2.0);
        return plugin->process(b);
    }

    // True when the block's outgoing changes set `p` to normalized 0, which is how the host learns
    // the parameter went off.
    bool reportedOff(const ProcessResult& r, const vst3::ParameterInfo* p) const {
        for (const auto& change : r.changes)
            if (change.id == p->id && change.normalized == 0.0) return true;
        return false;
    }

    // The "notes" entry of the saved DPF state; empty until the worker has stored a phrase.
    std::string savedNotes() { return vst3::parseDpfState(plugin->saveState()).states["notes"]; }

    std::unique_ptr<Vst3Session> session;
    std::unique_ptr<vst3::Vst3Plugin> plugin;
    const vst3::ParameterInfo* record = nullptr;
    const vst3::ParameterInfo* play = nullptr;
    const vst3::ParameterInfo* loop = nullptr;
    double beats = 0.0;
};

TEST_F(Vst3Realtime, RecordedPhraseIsHeardOnBothChannelsAndItsPreviewEndsWithPlayOff) {
    block({}, record, 1.0);
    const int16_t pitches[] = {60, 64, 67, 72};
    const int blocksPerHalfBeat = 23; // 11776 samples: a little under half a beat at 120 BPM
    for (int16_t pitch : pitches) {
        const ProcessResult r = block({noteEvent(true, pitch, 0)});
        ASSERT_EQ(r.outputs.size(), 2u);
        EXPECT_EQ(r.outputs[0], r.outputs[1]);
        // Counting from 1 includes the note-on block, so each note sounds for 23 blocks and is
        // followed by 23 silent ones: 46 blocks, about 0.98 beats per pitch.
        for (int b = 1; b < blocksPerHalfBeat; ++b)
            block();
        block({noteEvent(false, pitch, 0)});
        for (int b = 1; b < blocksPerHalfBeat; ++b)
            block();
    }
    block({}, record, 0.0);

    // The worker turns the capture into the source phrase, saved with the project.
    Phrase recorded;
    // Each poll processes one block, as a host that keeps playing while the worker runs; a timeout
    // is caught by the size assertion below.
    brinmoor::test::waitFor(
        [&] {
            block();
            const std::string notes = savedNotes();
            if (!notes.empty()) recorded = parseNotesText(notes);
            return !recorded.notes.empty();
        },
        std::chrono::seconds(20), std::chrono::milliseconds(5));
    ASSERT_EQ(recorded.notes.size(), 4u);
    EXPECT_EQ(recorded.tempo, 120.0);

    // Looping is turned off so the preview has to end on its own.
    block({}, loop, 0.0);
    block({}, play, 1.0);
    float loudest = 0.0f;
    bool ended = false;
    int blocks = 0;
    // At most 400 blocks, about 204800 samples or 8.5 beats; `blocks` includes the block that
    // reported play off.
    for (; blocks < 400 && !ended; ++blocks) {
        const ProcessResult r = block();
        ASSERT_EQ(r.outputs[0], r.outputs[1]);
        loudest = std::max(loudest, peakOf(r));
        ended = reportedOff(r, play);
    }
    ASSERT_TRUE(ended) << "the host never heard that the preview stopped";
    EXPECT_GT(loudest, 0.01f);
    // The preview is expected to end 0.15 beats after the last note ends. For example, an end at 4
    // beats is 96000 samples, about 187.5 blocks, allowed to be off by up to two blocks.
    const double endBeats = recorded.notes.back().end() + 0.15;
    EXPECT_NEAR(blocks * static_cast<double>(kBlock), endBeats * (kRate / 2.0), 2.0 * kBlock);
}

} // namespace
} // namespace brinmoor::test
