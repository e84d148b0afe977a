// SPDX-License-Identifier: ISC
// The audio thread's side of the processor: monitoring and capture of the MIDI input, preview of
// the selected variant, output level and meters. Nothing here allocates, locks or waits.

#include "AssistantProcessor.h"
#include "Limits.h"
#include "MidiInput.h"

#include <algorithm>
#include <cmath>

namespace brinmoor {

namespace {

constexpr uint64_t bitOf(int index) {
    return uint64_t{1} << index;
}

constexpr double kPreviewTailBeats = 0.15; // the last note's release is heard before the end
constexpr double kFadeSeconds = 0.005;
constexpr double kPeakFloor = 3.16228e-5; // about -90 dB
constexpr float kPeakFloorDb = -90.0f;    // the outpeak parameter's minimum

// 20 log10 of the floor itself rounds to -89.9999924 as a float: a peak at or below the floor
// reads exactly as the parameter's minimum instead.
float peakDecibels(float peak) {
    if (!(static_cast<double>(peak) > kPeakFloor)) return kPeakFloorDb;
    return std::max(static_cast<float>(20.0 * std::log10(static_cast<double>(peak))), kPeakFloorDb);
}

int variantIndex(float variation) {
    return std::clamp(static_cast<int>(variation), 0, kLastVariant);
}

} // namespace

void AssistantProcessor::activate(double sampleRate) {
    stopPreview();
    if (paramValues[kRecord].exchange(0.0f) != 0.0f) pendingHostUpdates.fetch_or(bitOf(kRecord));
    // A capture cut short by re-activation is handed to the worker like a stopped one, so the notes
    // played so far are kept and captureBusy is cleared once they are converted.
    if (recording) endCapture();
    liveSynth.setSampleRate(sampleRate);
    previewSynth.setSampleRate(sampleRate);
    lastGeneration = 0;
    playheadBeats = 0.0;
    nextEvent = 0;
    lastVariation = -1;
    wasPlaying = false;
    recording = false;
    previewFade = 0.0f;
}

void AssistantProcessor::sampleRateChanged(double sampleRate) {
    liveSynth.setSampleRate(sampleRate);
    previewSynth.setSampleRate(sampleRate);
}

void AssistantProcessor::reportHostUpdates(RealtimeHost& host) {
    const uint64_t bits = pendingHostUpdates.exchange(0);
    for (int i = 0; i < kParameterCount; ++i)
        if ((bits & bitOf(i)) != 0)
            host.requestParameterValueChange(static_cast<uint32_t>(i),
                                             paramValues[static_cast<std::size_t>(i)].load());
}

void AssistantProcessor::endCapture() {
    recording = false;
    captureEndTime.store(captureElapsed);
    captureReady.store(true);
}

void AssistantProcessor::dropRecordRequest() {
    if (paramValues[kRecord].exchange(0.0f) != 0.0f) pendingHostUpdates.fetch_or(bitOf(kRecord));
}

bool AssistantProcessor::controlCapture(RealtimeHost& host) {
    if (paramValues[kRecord].load() > 0.5f && paramValues[kBypass].load() < 0.5f) {
        if (recording) return true;
        if (captureBusy.load()) {
            dropRecordRequest(); // the previous capture is still being converted
            return false;
        }
        captureCount.store(0);
        captureOverflow.store(false);
        captureElapsed = 0.0;
        const HostTimePosition position = host.timePosition();
        if (position.bbtValid && std::isfinite(position.beatsPerMinute)) {
            const float tempo = static_cast<float>(clampTempo(position.beatsPerMinute));
            if (paramValues[kTempo].exchange(tempo) != tempo) pendingHostUpdates.fetch_or(bitOf(kTempo));
        }
        captureTempo.store(static_cast<double>(paramValues[kTempo].load()));
        captureBusy.store(true);
        return true;
    }
    if (recording) endCapture();
    return false;
}

void AssistantProcessor::run(float** outputs, uint32_t frames, RealtimeHost& host) {
    // ---- Block prologue ----
    reportHostUpdates(host);

    const ProposalSet* set = nullptr;
    do {
        set = currentSet.load();
        setInUse.exchange(set);
    } while (currentSet.load() != set);

    const int variant = variantIndex(paramValues[kVariation].load());
    const bool wantPlay = paramValues[kPlay].load() > 0.5f && set != nullptr &&
                          paramValues[kBypass].load() < 0.5f && (variant == 0 || !settingsDirty.load());

    bool rec = controlCapture(host);

    // A new set is told by its generation, not its address: two publications between blocks can
    // free the set seen last and allocate the newest in the same place.
    const uint64_t generation = set != nullptr ? set->generation : 0;
    if (generation != lastGeneration || variant != lastVariation) {
        previewSynth.silenceAll();
        playheadBeats = 0.0;
        nextEvent = 0;
        lastGeneration = generation;
        lastVariation = variant;
    }
    if (rewindRequest.exchange(-1.0f) >= 0.0f) {
        previewSynth.silenceAll();
        playheadBeats = 0.0;
        nextEvent = 0;
    }
    const std::size_t v = static_cast<std::size_t>(variant);
    const double length = set != nullptr ? set->lengths[v] : 0.0;
    if (wantPlay && !wasPlaying && playheadBeats >= length + kPreviewTailBeats) {
        playheadBeats = 0.0;
        nextEvent = 0;
        previewSynth.silenceAll();
    }
    wasPlaying = wantPlay;
    bool playing = wantPlay;
    recording = rec;

    const double rate = host.sampleRate();
    const double tempo = static_cast<double>(paramValues[kTempo].load());
    const float fadeStep = static_cast<float>(1.0 / (kFadeSeconds * rate));
    const double beatsPerSample = tempo / (60.0 * rate);
    const double secondsPerSample = 1.0 / rate;

    // ---- Per sample ----
    // The next unprocessed event is fetched once and waits here for its frame.
    const uint32_t midiCount = host.midiEventCount();
    uint32_t nextMidi = 0;
    HostMidiEvent event;
    if (midiCount > 0) event = host.midiEvent(0);
    float levelDb = paramValues[kLevel].load();
    float targetGain = static_cast<float>(std::pow(10.0, 0.05 * static_cast<double>(levelDb)));
    float peak = 0.0f;
    float* left = outputs[0];
    float* right = outputs[1];

    // Held in locals through the block: the mix frames' float stores would otherwise make the
    // compiler reload the members every sample.
    float gain = outputGain;
    float fade = previewFade;

    // The block goes in stretches of at most MixFrames::kFrames. Within one, the synthesizers'
    // samples are owed until something changes their voices (DeferredSynth), then rendered as runs;
    // the frames are mixed at the end of the stretch in the same order and with the same values as
    // sample by sample.
    for (uint32_t stretchStart = 0; stretchStart < frames; stretchStart += MixFrames::kFrames) {
        const uint32_t stretchFrames = std::min(frames - stretchStart, MixFrames::kFrames);
        DeferredSynth live(liveSynth, mixFrames.live.data());
        DeferredSynth preview(previewSynth, mixFrames.preview.data());

        for (uint32_t f = 0; f < stretchFrames; ++f) {
            const uint32_t i = stretchStart + f;
            const bool bypassed = paramValues[kBypass].load() > 0.5f;

            while (nextMidi < midiCount && event.frame <= i) {
                const MidiMessage m = parseMidiEvent(event);
                if (++nextMidi < midiCount) event = host.midiEvent(nextMidi);
                if (m.action == MidiAction::Ignored) continue;
                if (m.action == MidiAction::AllNotesOff) {
                    live.voices().releaseAll();
                    continue;
                }
                const bool isOn = m.action == MidiAction::NoteOn;
                if (!bypassed) {
                    if (isOn)
                        live.voices().startVoice(m.pitch, m.channel, m.velocity);
                    else
                        live.voices().releaseVoice(m.pitch, m.channel);
                }
                if (rec) {
                    const uint32_t count = captureCount.load();
                    if (count < kMaxCaptureEvents) {
                        captureEvents[count] =
                            CaptureEvent{captureElapsed, m.pitch, m.velocity, m.channel, isOn};
                        captureCount.store(count + 1);
                    } else {
                        captureOverflow.store(true);
                    }
                }
            }

            if (rec) {
                captureElapsed += secondsPerSample;
                if (captureElapsed >= kCaptureSeconds) {
                    dropRecordRequest();
                    // The notice flag goes first: the worker may take the capture as soon as it is ready.
                    captureOverflow.store(true);
                    endCapture();
                    rec = false;
                }
            }

            if (set != nullptr && playing) {
                const std::vector<PlaybackEvent>& events = set->events[v];
                while (nextEvent < events.size() && playheadBeats >= events[nextEvent].time) {
                    const PlaybackEvent& e = events[nextEvent++];
                    if (!e.isOn)
                        preview.voices().releaseVoice(e.pitch, e.channel);
                    else if (e.pitch >= 0 && e.pitch <= 127 && e.velocity >= 1)
                        preview.voices().startVoice(e.pitch, e.channel, e.velocity);
                }
                playheadBeats += beatsPerSample;
                if (playheadBeats >= length + kPreviewTailBeats) {
                    if (paramValues[kLoop].load() > 0.5f) {
                        playheadBeats = 0.0;
                        nextEvent = 0;
                        preview.voices().silenceAll();
                    } else {
                        stopPreview();
                        wasPlaying = false;
                        preview.voices().releaseAll();
                        playing = false;
                    }
                }
            }

            fade = playing ? std::min(1.0f, fade + fadeStep) : std::max(0.0f, fade - fadeStep);

            const float level = paramValues[kLevel].load();
            if (level != levelDb) {
                levelDb = level;
                targetGain = static_cast<float>(std::pow(10.0, 0.05 * static_cast<double>(levelDb)));
            }
            gain = smoothedGain(gain, targetGain);

            const int sound = std::clamp(static_cast<int>(paramValues[kSound].load()), 0, 2);
            live.due(f, sound);
            // The preview voices are not advanced while it is neither playing nor fading out.
            if (playing || fade > 0.0f)
                preview.due(f, sound);
            else
                mixFrames.preview[f] = 0.0f;

            if (bypassed) {
                live.voices().releaseAll();
                preview.voices().releaseAll();
            }
            mixFrames.muted[f] = bypassed;
            mixFrames.gain[f] = gain;
            mixFrames.fade[f] = fade;
        }
        live.flush();
        preview.flush();

        for (uint32_t f = 0; f < stretchFrames; ++f) {
            const float x =
                mixFrames.muted[f]
                    ? 0.0f
                    : mixFrames.gain[f] * (mixFrames.live[f] + mixFrames.preview[f] * mixFrames.fade[f]);
            const float y = std::tanh(x);
            left[stretchStart + f] = y;
            right[stretchStart + f] = y;
            peak = std::max(peak, std::fabs(y));
        }
    }

    outputGain = gain;
    previewFade = fade;

    // ---- Block epilogue ----
    float position = 0.0f;
    if (set != nullptr && length > 0.0)
        position = std::max(std::min(static_cast<float>(playheadBeats / length * 100.0), 100.0f), 0.0f);
    paramValues[kPosition].exchange(position);
    paramValues[kOutPeak].exchange(peakDecibels(peak));

    setInUse.exchange(nullptr);
    reportHostUpdates(host);
}

} // namespace brinmoor
