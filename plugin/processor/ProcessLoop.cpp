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

// The steps that take a Block are inlined into run: the block never has an address of its own, so
// its working values stay in registers as they did when run was written as one function (an
// out-of-line step would make the compiler reload them after every store to the mix frames).
#if defined(__GNUC__)
#define BRINMOOR_BLOCK_STEP inline __attribute__((always_inline))
#else
#define BRINMOOR_BLOCK_STEP inline
#endif

// What one block works with: worked out in its prologue, carried through its samples in locals
// (members would be reloaded after every store to the mix frames).
struct AssistantProcessor::Block {
    const ProposalSet* set = nullptr; // announced in setInUse until the block ends
    std::size_t variant = 0;
    double length = 0.0;  // of the variant, in beats
    bool playing = false; // the preview plays in this block (until it runs out)
    bool rec = false;     // the capture records in this block (until its limit)
    double beatsPerSample = 0.0;
    double secondsPerSample = 0.0;
    float fadeStep = 0.0f;
    // The next unprocessed MIDI event, fetched once, waits here for its frame.
    uint32_t midiCount = 0;
    uint32_t nextMidi = 0;
    HostMidiEvent event;
    float levelDb = 0.0f;
    float targetGain = 0.0f;
    float gain = 0.0f; // the smoothed output gain, kept in outputGain between blocks
    float fade = 0.0f; // the preview's fade, kept by the preview between blocks
    float peak = 0.0f;
};

void AssistantProcessor::activate(double sampleRate) {
    BRINMOOR_TRACE_DO(hostCallTrace.activated(restoreNow()));
    stopPreview();
    dropRecordRequest();
    // A capture cut short by re-activation is handed to the worker like a stopped one, so the notes
    // played so far are kept and the recorder is released once they are converted.
    if (capture.recording()) capture.end(false);
    liveSynth.setSampleRate(sampleRate);
    preview.setSampleRate(sampleRate);
    preview.reset();
}

void AssistantProcessor::sampleRateChanged(double sampleRate) {
    liveSynth.setSampleRate(sampleRate);
    preview.setSampleRate(sampleRate);
}

void AssistantProcessor::run(float** outputs, uint32_t frames, RealtimeHost& host) {
    BRINMOOR_TRACE_DO(hostCallTrace.block(restoreNow()));
    reportHostUpdates(host);
    Block block = startBlock(host);
    // The block goes in stretches of at most MixFrames::kFrames.
    for (uint32_t start = 0; start < frames; start += MixFrames::kFrames)
        renderStretch(block, outputs, start, std::min(frames - start, MixFrames::kFrames), host);
    endBlock(block);
    reportHostUpdates(host); // changes made during the block reach the host in the same call
}

// A host that cannot take the request keeps its own value of the parameter, and restores it with
// the project; the editor can still hand it over. Key, scale and tempo shape the proposals. Play
// and record left on in such a host (a preview that ended, a recording at its limit) would keep
// the next ESCUCHAR or GRABAR from reaching the processor: the host's port would not change.
void AssistantProcessor::reportHostUpdates(RealtimeHost& host) {
    constexpr uint64_t kHandedOverByEditor =
        bitOf(kKey) | bitOf(kScale) | bitOf(kTempo) | bitOf(kPlay) | bitOf(kRecord);
    const uint64_t bits = pendingHostUpdates.exchange(0);
    uint64_t missed = 0;
    for (int i = 0; i < kParameterCount; ++i)
        if ((bits & bitOf(i)) != 0 &&
            !host.requestParameterValueChange(static_cast<uint32_t>(i),
                                              paramValues[static_cast<std::size_t>(i)].load()))
            missed |= bitOf(i);
    if ((missed & kHandedOverByEditor) != 0) missedHostUpdates.fetch_or(missed & kHandedOverByEditor);
}

// The set this block reads, announced so that the worker does not free it meanwhile: announced
// again until the published set did not change in between.
const ProposalSet* AssistantProcessor::announceSetInUse() {
    const ProposalSet* set = nullptr;
    do {
        set = currentSet.load();
        setInUse.exchange(set);
    } while (currentSet.load() != set);
    return set;
}

BRINMOOR_BLOCK_STEP AssistantProcessor::Block AssistantProcessor::startBlock(RealtimeHost& host) {
    Block b;
    b.set = announceSetInUse();
    const int variant = variantIndex(paramValues[kVariation].load());
    // A proposal cannot be previewed while the settings are dirty; the source copy (0) can.
    const bool wantPlay = paramValues[kPlay].load() > 0.5f && b.set != nullptr &&
                          paramValues[kBypass].load() < 0.5f && (variant == 0 || !settingsDirty.load());
    b.rec = controlCapture(host);
    b.playing = preview.startBlock(b.set, variant, wantPlay, rewindRequest.exchange(-1.0f) >= 0.0f);
    b.variant = static_cast<std::size_t>(variant);
    b.length = b.set != nullptr ? b.set->lengths[b.variant] : 0.0;

    const double rate = host.sampleRate();
    b.fadeStep = static_cast<float>(1.0 / (kFadeSeconds * rate));
    b.beatsPerSample = static_cast<double>(paramValues[kTempo].load()) / (60.0 * rate);
    b.secondsPerSample = 1.0 / rate;
    b.midiCount = host.midiEventCount();
    if (b.midiCount > 0) b.event = host.midiEvent(0);
    b.levelDb = paramValues[kLevel].load();
    b.targetGain = static_cast<float>(std::pow(10.0, 0.05 * static_cast<double>(b.levelDb)));
    b.gain = outputGain;
    b.fade = preview.fadeLevel();
    return b;
}

void AssistantProcessor::dropRecordRequest() {
    if (paramValues[kRecord].exchange(0.0f) != 0.0f) pendingHostUpdates.fetch_or(bitOf(kRecord));
}

bool AssistantProcessor::controlCapture(RealtimeHost& host) {
    if (paramValues[kRecord].load() > 0.5f && paramValues[kBypass].load() < 0.5f) {
        if (capture.recording()) return true;
        if (capture.busy()) {
            dropRecordRequest(); // the previous capture is still being converted
            return false;
        }
        const HostTimePosition position = host.timePosition();
        if (position.bbtValid && std::isfinite(position.beatsPerMinute)) {
            const float tempo = static_cast<float>(clampTempo(position.beatsPerMinute));
            if (paramValues[kTempo].exchange(tempo) != tempo) pendingHostUpdates.fetch_or(bitOf(kTempo));
        }
        capture.start(static_cast<double>(paramValues[kTempo].load()));
        return true;
    }
    if (capture.recording()) capture.end(false);
    return false;
}

// Within a stretch, the synthesizers' samples are owed until something changes their voices
// (DeferredSynth), then rendered as runs; the frames are mixed at the end of the stretch in the
// same order and with the same values as sample by sample.
BRINMOOR_BLOCK_STEP void AssistantProcessor::renderStretch(Block& b, float** outputs, uint32_t start,
                                                           uint32_t count, RealtimeHost& host) {
    DeferredSynth live(liveSynth, mixFrames.live.data());
    DeferredSynth previewOut(preview.voices(), mixFrames.preview.data());
    for (uint32_t f = 0; f < count; ++f)
        renderFrame(b, start + f, f, live, previewOut, host);
    live.flush();
    previewOut.flush();
    mixStretch(b, outputs, start, count);
}

// One sample: the MIDI input due, the capture clock, the preview, the fade and gain, and what the
// two synthesizers owe for it.
BRINMOOR_BLOCK_STEP void AssistantProcessor::renderFrame(Block& b, uint32_t frame, uint32_t f,
                                                         DeferredSynth& live, DeferredSynth& previewOut,
                                                         RealtimeHost& host) {
    const bool bypassed = paramValues[kBypass].load() > 0.5f;
    takeMidiDue(b, frame, bypassed, live, host);
    if (b.rec) advanceCapture(b);
    if (b.set != nullptr && b.playing) advancePreview(b, previewOut);
    b.fade = b.playing ? std::min(1.0f, b.fade + b.fadeStep) : std::max(0.0f, b.fade - b.fadeStep);
    followLevel(b);

    const int sound = std::clamp(static_cast<int>(paramValues[kSound].load()), 0, 2);
    live.due(f, sound);
    // The preview voices are not advanced while it is neither playing nor fading out.
    if (b.playing || b.fade > 0.0f)
        previewOut.due(f, sound);
    else
        mixFrames.preview[f] = 0.0f;

    if (bypassed) {
        live.voices().releaseAll();
        previewOut.voices().releaseAll();
    }
    mixFrames.muted[f] = bypassed;
    mixFrames.gain[f] = b.gain;
    mixFrames.fade[f] = b.fade;
}

// Every MIDI event whose frame has come: monitored through the live synthesizer, and recorded.
BRINMOOR_BLOCK_STEP void AssistantProcessor::takeMidiDue(Block& b, uint32_t frame, bool bypassed,
                                                         DeferredSynth& live, RealtimeHost& host) {
    while (b.nextMidi < b.midiCount && b.event.frame <= frame) {
        const MidiMessage m = parseMidiEvent(b.event);
        if (++b.nextMidi < b.midiCount) b.event = host.midiEvent(b.nextMidi);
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
        if (b.rec) capture.record(m, isOn);
    }
}

// The capture's clock; at its limit the capture ends by itself and `record` returns to 0.
BRINMOOR_BLOCK_STEP void AssistantProcessor::advanceCapture(Block& b) {
    if (!capture.advance(b.secondsPerSample)) return;
    dropRecordRequest();
    capture.end(true);
    b.rec = false;
}

// The preview's events due and its playhead; at the end it loops or stops (play back to 0).
BRINMOOR_BLOCK_STEP void AssistantProcessor::advancePreview(Block& b, DeferredSynth& previewOut) {
    if (preview.advance(previewOut, b.set->events[b.variant], b.length, b.beatsPerSample)) return;
    if (paramValues[kLoop].load() > 0.5f) {
        preview.loopToStart(previewOut);
    } else {
        stopPreview();
        preview.stopAtEnd(previewOut);
        b.playing = false;
    }
}

// The output gain follows `level` smoothly (OutputGain.h).
BRINMOOR_BLOCK_STEP void AssistantProcessor::followLevel(Block& b) {
    const float level = paramValues[kLevel].load();
    if (level != b.levelDb) {
        b.levelDb = level;
        b.targetGain = static_cast<float>(std::pow(10.0, 0.05 * static_cast<double>(b.levelDb)));
    }
    b.gain = smoothedGain(b.gain, b.targetGain);
}

// The stretch's frames, mixed, soft-limited and written to both outputs.
BRINMOOR_BLOCK_STEP void AssistantProcessor::mixStretch(Block& b, float** outputs, uint32_t start,
                                                        uint32_t count) {
    for (uint32_t f = 0; f < count; ++f) {
        const float x =
            mixFrames.muted[f]
                ? 0.0f
                : mixFrames.gain[f] * (mixFrames.live[f] + mixFrames.preview[f] * mixFrames.fade[f]);
        const float y = std::tanh(x);
        outputs[0][start + f] = y;
        outputs[1][start + f] = y;
        b.peak = std::max(b.peak, std::fabs(y));
    }
}

BRINMOOR_BLOCK_STEP void AssistantProcessor::endBlock(const Block& b) {
    outputGain = b.gain;
    preview.keepFadeLevel(b.fade);
    paramValues[kPosition].exchange(preview.position(b.set, b.length));
    paramValues[kOutPeak].exchange(peakDecibels(b.peak));
    setInUse.exchange(nullptr); // from here the worker may free the set
}

} // namespace brinmoor
