// SPDX-License-Identifier: ISC
// The plug-in class as DPF's format wrappers drive it (through DPF's PluginExporter): run() with the
// framework's MIDI events, transport and parameter-request callback must not allocate, free or lock
// either. The host's side (its event arrays and the request log) is preallocated.

#include "AllocationWatch.h"
#include "BrinmoorPlugin.h"
#include "DistrhoPluginInternal.hpp"
#include "Music.h"
#include "StateTexts.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

namespace brinmoor::test {
namespace {

// Fixed-size arrays so that logging a request from inside run() never allocates. Requests past the
// 4096th are dropped without notice, and saw() scans only the first count entries.
struct RequestLog {
    std::array<uint32_t, 4096> indexes{};
    std::array<float, 4096> values{};
    std::size_t count = 0;
    bool saw(uint32_t index, float value) const {
        for (std::size_t i = 0; i < count; ++i)
            if (indexes[i] == index && values[i] == value) return true;
        return false;
    }
};

// Parameter-request callback. The void pointer is the RequestLog that announce() hands to the
// exporter. The request is appended while there is room, and true is returned even when it is
// dropped, so the plug-in always sees the request as accepted.
bool recordRequest(void* ptr, uint32_t index, float value) {
    auto* log = static_cast<RequestLog*>(ptr);
    if (log->count < log->indexes.size()) {
        log->indexes[log->count] = index;
        log->values[log->count] = value;
        ++log->count;
    }
    return true;
}

// State updates from the plug-in are accepted and otherwise ignored.
bool acceptStateUpdate(void*, const char*, const char*) {
    return true;
}

// Three-byte MIDI message on channel 0: status 0x90 with velocity 100 for a press, 0x80 with
// velocity 0 for a lift.
DISTRHO::MidiEvent note(uint32_t frame, bool on, int pitch) {
    DISTRHO::MidiEvent e{};
    e.frame = frame;
    e.size = 3;
    e.data[0] = on ? 0x90 : 0x80;
    e.data[1] = static_cast<uint8_t>(pitch);
    e.data[2] = on ? 100 : 0;
    return e;
}

class DpfSession {
  public:
    // announce() runs as the exporter's first argument is evaluated, so the d_next globals hold
    // 256 frames, 48 kHz and request permission until the exporter is built. The body then sets
    // them back to zero and false. log is declared before plugin, so it is constructed before the
    // exporter.
    DpfSession() : plugin(announce(&log), nullptr, &recordRequest, &acceptStateUpdate) {
        DISTRHO::d_nextBufferSize = 0;
        DISTRHO::d_nextSampleRate = 0.0;
        DISTRHO::d_nextCanRequestParameterValueChanges = false;
        plugin.activate();
    }
    ~DpfSession() { plugin.deactivateIfNeeded(); }

    // One watched block with `count` events from `events`.
    float block(const DISTRHO::MidiEvent* events = nullptr, uint32_t count = 0) {
        float* outs[2] = {left.data(), right.data()};
        {
            // The watch covers only run(). The peak scan below is outside it, and total sums the
            // counts over every block of the session.
            Watch watch;
            plugin.run(nullptr, outs, 256, events, count);
            total += watch.counts();
        }
        float peak = 0.0f;
        for (float s : left)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }
    // Runs whole 256-frame blocks for about s seconds, truncated; 1.5 s gives 281 blocks. Returns
    // the loudest left-channel sample among them.
    float seconds(double s) {
        float peak = 0.0f;
        for (int b = 0; b < static_cast<int>(s * 48000.0 / 256.0); ++b)
            peak = std::max(peak, block());
        return peak;
    }
    float value(int index) const { return plugin.getParameterValue(static_cast<uint32_t>(index)); }

    static void* announce(void* callbacks) {
        DISTRHO::d_nextBufferSize = 256;
        DISTRHO::d_nextSampleRate = 48000.0;
        DISTRHO::d_nextCanRequestParameterValueChanges = true;
        return callbacks;
    }

    RequestLog log;
    DISTRHO::PluginExporter plugin;
    std::array<float, 256> left{}, right{};
    WatchCounts total;
};

// Polls the parameter without running blocks, for up to 20 s in 5 ms steps.
bool waitForStatus(DpfSession& s, float status) {
    return brinmoor::test::waitFor([&] { return s.value(kStatus) == status; }, std::chrono::seconds(20),
                                   std::chrono::milliseconds(5));
}

TEST(DpfRealtimeSafety, PluginRunNeverAllocatesFreesOrLocks) {
    DpfSession s;
    s.plugin.setState("notes",
                      formatNotesText(phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 1, G4}, {3, 1, C5}})).c_str());
    ASSERT_TRUE(waitForStatus(s, 3.0f));

    DISTRHO::TimePosition transport;
    transport.bbt.valid = true;
    transport.bbt.beatsPerMinute = 300.0; // clamped to 240 when the capture starts
    s.plugin.setTimePosition(transport);

    s.plugin.setParameterValue(kRecord, 1.0f);
    // This block, with record just switched on, is where the host tempo is taken.
    s.block();
    s.plugin.setParameterValue(kLoop, 0.0f);
    s.plugin.setParameterValue(kPlay, 1.0f);
    const std::array<DISTRHO::MidiEvent, 4> chord = {note(0, true, 60), note(10, true, 64),
                                                     note(20, true, 67), note(200, false, 60)};
    // Three presses at frames 0, 10 and 20 and one lift at frame 200, all inside the single
    // 256-frame block.
    EXPECT_GT(s.block(chord.data(), chord.size()), 0.0f);
    EXPECT_GT(s.seconds(1.5), 0.01f); // the preview runs to its end (4.15 beats at 240 BPM)
    s.plugin.setParameterValue(kRecord, 0.0f);
    s.block();
    ASSERT_TRUE(waitForStatus(s, 1.0f)); // the capture became the source phrase
    s.seconds(0.1);

    // These totals include every watched block: the recording start, the chord, the whole preview
    // and the blocks around the capture handover.
    EXPECT_EQ(s.total.allocations, 0);
    EXPECT_EQ(s.total.frees, 0);
    EXPECT_EQ(s.total.locks, 0);
    // The 240 request shows the clamped tempo was reported through recordRequest. Play at 0 shows
    // the end of the preview was reported.
    EXPECT_TRUE(s.log.saw(kTempo, 240.0f));
    EXPECT_TRUE(s.log.saw(kPlay, 0.0f));
}

} // namespace
} // namespace brinmoor::test
