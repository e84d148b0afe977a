// SPDX-License-Identifier: ISC
#pragma once

#include "CaptureConversion.h"
#include "CaptureEvent.h"
#include "Limits.h"
#include "MidiInput.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace brinmoor {

// The recording of the MIDI input, and its hand-over to the worker that turns it into a phrase.
//
// Threads. The audio thread calls start, record, advance, end, recording and busy; it fills the
// events, then sets `ready`. The worker calls takeReady, toPhrase and release; it reads the events
// only after `ready`, and the audio thread does not start a new recording (nor write an event)
// until the worker has released the last one. The events are plain data guarded by that protocol;
// everything else the two threads share is atomic.
class CaptureRecorder {
  public:
    // ---- Audio thread ----
    bool recording() const { return isRecording; }
    bool busy() const { return busyFlag.load(); } // recorded and not yet converted
    // A new recording at `tempo` (BPM); only while not busy.
    void start(double tempo) {
        count.store(0);
        overflow.store(false);
        elapsed = 0.0;
        captureTempo.store(tempo);
        busyFlag.store(true);
        isRecording = true;
    }
    // One note event at the recording's current time; past kMaxCaptureEvents it is dropped and the
    // recording marked as cut short.
    void record(const MidiMessage& m, bool isOn) {
        const uint32_t n = count.load();
        if (n < kMaxCaptureEvents) {
            events[n] = CaptureEvent{elapsed, m.pitch, m.velocity, m.channel, isOn};
            count.store(n + 1); // after the event: the worker reads no further than the count
        } else {
            overflow.store(true);
        }
    }
    // One sample later; true once the recording reached kCaptureSeconds.
    bool advance(double secondsPerSample) {
        elapsed += secondsPerSample;
        return elapsed >= kCaptureSeconds;
    }
    // Ends the recording and hands it to the worker; `cutShort` adds the limit's notice.
    void end(bool cutShort) {
        if (cutShort) overflow.store(true); // first: the worker may take the capture once it is ready
        isRecording = false;
        endTime.store(elapsed);
        ready.store(true);
    }

    // ---- Worker ----
    bool hasReady() const { return ready.load(); }
    bool takeReady() { return ready.exchange(false); }
    // The recording as a phrase (throws UserError when it holds no note); only after takeReady.
    Phrase toPhrase() const {
        return captureToPhrase(events.data(), count.load(), endTime.load(), captureTempo.load(),
                               overflow.load());
    }
    void release() { busyFlag.store(false); } // a new recording may start

  private:
    friend struct ProcessorProbe; // tests hand over a capture as the audio thread does

    std::atomic<bool> ready{false};
    std::atomic<bool> busyFlag{false};
    std::atomic<bool> overflow{false};
    std::atomic<uint32_t> count{0};
    std::atomic<double> endTime{0.0};
    std::atomic<double> captureTempo{100.0};
    std::array<CaptureEvent, kMaxCaptureEvents> events{};
    // Audio thread only.
    bool isRecording = false;
    double elapsed = 0.0; // seconds since the recording started
};

} // namespace brinmoor
