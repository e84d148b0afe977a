// SPDX-License-Identifier: ISC
#include "AudioSession.h"
#include "GuideSynth.h"
#include "KeyDetection.h"
#include "OutputGain.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brinmoor {
namespace {

using namespace test;
using P = ProcessorProbe;

constexpr double kRate = 48000.0;
constexpr const char* kLimitNotice = "Grabacion limitada a 60 segundos / 8192 eventos. ";

// The worker has converted the capture and accepted it as the source phrase (each test starts from
// a fresh processor, so status 1 can only come from that capture).
bool converted(const AssistantProcessor& p) {
    return eventually([&] { return P::status(p) == kStatusKeySuggested && !P::captureBusy(p); });
}

// What outpeak reads for silence: exactly its declared minimum.
constexpr float kSilenceDb = -90.0f;

float levelGain(float db) {
    return static_cast<float>(std::pow(10.0, 0.05 * db));
}

// ---- Monitoring -------------------------------------------------------------------------------------

TEST(ProcessLoopMonitoring, PlayedNoteIsHeardFromItsFrameOnIdenticallyOnBothChannels) {
    AudioSession s;
    s.press(A4, 100, 0, 10);
    s.block();

    // The same note through a lone guide synth, mixed at the smoothed output gain.
    GuideSynth model;
    model.setSampleRate(kRate);
    float gain = kInitialOutputGain;
    const float target = levelGain(-12.0f);
    for (uint32_t i = 0; i < s.frames; ++i) {
        if (i == 10) model.startVoice(A4, 0, 100);
        gain = smoothedGain(gain, target);
        const float expected = std::tanh(gain * model.renderSample(kPianoGuide));
        ASSERT_EQ(s.left[i], expected) << "sample " << i;
        ASSERT_EQ(s.right[i], s.left[i]) << "sample " << i;
    }
    EXPECT_EQ(s.left[9], 0.0f);
    EXPECT_NE(s.left[11], 0.0f);
    EXPECT_GT(s.value(kOutPeak), -40.0f);
}

TEST(ProcessLoopMonitoring, NoteOffsAndControllersEndTheHeldNotes) {
    struct Case {
        const char* what;
        void (*let_go)(AudioSession&);
    };
    const Case cases[] = {
        {"note-off", [](AudioSession& s) { s.lift(C4); }},
        {"note-on with velocity 0", [](AudioSession& s) { s.press(C4, 0); }},
        {"all notes off (123)", [](AudioSession& s) { s.controller(123); }},
        {"all sound off (120)", [](AudioSession& s) { s.controller(120); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSession s;
        s.press(C4);
        EXPECT_GT(s.playFor(0.2), 0.01f);
        c.let_go(s);
        s.playFor(0.6); // release lasts about 0.47 s
        EXPECT_EQ(s.block(), 0.0f);
        EXPECT_EQ(s.value(kOutPeak), kSilenceDb);
    }
}

TEST(ProcessLoopMonitoring, MalformedEventsAreIgnored) {
    AudioSession s;
    HostMidiEvent shortEvent = midiBytes(0, 0x90, C4, 100);
    shortEvent.size = 2;
    HostMidiEvent longWithoutBytes = midiBytes(0, 0x90, C4, 100);
    longWithoutBytes.size = 6;
    s.host.events = {shortEvent,
                     longWithoutBytes,
                     midiBytes(0, 0x90, 200, 100),
                     midiBytes(0, 0x90, C4, 130),
                     midiBytes(0, 0xA0, C4, 100),
                     midiBytes(0, 0xE0, 0, 64),
                     midiBytes(300, 0x90, C4, 100)};
    EXPECT_EQ(s.block(), 0.0f); // the last event's frame lies beyond the block: never played
    EXPECT_EQ(s.block(), 0.0f);

    // A long event carries its bytes behind the pointer.
    const uint8_t bytes[6] = {0x91, E4, 90, 0, 0, 0};
    HostMidiEvent sysexSized = midiBytes(0, 0, 0, 0);
    sysexSized.size = 6;
    sysexSized.dataExt = bytes;
    s.host.events = {sysexSized};
    EXPECT_GT(s.playFor(0.05), 0.01f);
}

TEST(ProcessLoopMonitoring, BypassGivesExactZerosAndReleasesEveryVoice) {
    AudioSession s;
    restorePhrase(s.processor, tuneInC());
    s.press(C4);
    s.set(kPlay, 1.0f);
    EXPECT_GT(s.playFor(0.1), 0.01f);
    s.set(kBypass, 1.0f);
    s.press(E4);
    for (int b = 0; b < 100; ++b) { // longer than the 0.47 s release
        s.block();
        for (uint32_t i = 0; i < s.frames; ++i) {
            ASSERT_EQ(s.left[i], 0.0f);
            ASSERT_EQ(s.right[i], 0.0f);
        }
        ASSERT_EQ(s.value(kOutPeak), kSilenceDb);
    }
    // Voices were released, not just muted: unmuting after the release time is silent.
    s.set(kBypass, 0.0f);
    s.set(kPlay, 0.0f);
    EXPECT_EQ(s.block(), 0.0f);
}

// ---- Capture ----------------------------------------------------------------------------------------

// A tune in E major played on the keyboard at 100 BPM (the default tempo): one note per beat,
// held for half a beat.
const int32_t kTune[] = {E4, Fs4, Gs4, B4, Cs5, B4, Gs4, E4};

// Plays the tune and returns, per note, the samples since the capture started at which it was
// pressed and let go.
std::vector<std::pair<long, long>> playTune(AudioSession& s, long captureStart) {
    const double beat = 60.0 / 100.0;
    std::vector<std::pair<long, long>> times;
    for (int32_t pitch : kTune) {
        const long on = s.samplesRun - captureStart;
        s.press(pitch, 96);
        s.playFor(beat / 2);
        const long off = s.samplesRun - captureStart;
        s.lift(pitch);
        s.playFor(beat / 2);
        times.emplace_back(on, off);
    }
    return times;
}

TEST(ProcessLoopCapture, PlayedNotesBecomeAPhraseWithItsKeySuggested) {
    AudioSession s;
    s.set(kRecord, 1.0f);
    const long captureStart = s.samplesRun;
    s.block();
    EXPECT_TRUE(P::captureBusy(s.processor));
    const auto times = playTune(s, captureStart);
    s.set(kRecord, 0.0f);
    s.block();
    ASSERT_TRUE(converted(s.processor));
    ASSERT_TRUE(eventually([&] { return P::status(s.processor) == kStatusKeySuggested; }));

    const Phrase phrase = P::phrase(s.processor);
    ASSERT_EQ(phrase.notes.size(), std::size(kTune));
    const double beatsPerSample = 100.0 / 60.0 / kRate;
    for (std::size_t n = 0; n < phrase.notes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(phrase.notes[n].pitch, kTune[n]);
        EXPECT_NEAR(phrase.notes[n].start, static_cast<double>(times[n].first) * beatsPerSample, 1e-6);
        EXPECT_NEAR(phrase.notes[n].end(), static_cast<double>(times[n].second) * beatsPerSample, 1e-6);
        EXPECT_EQ(phrase.notes[n].velocity, 96);
    }
    EXPECT_EQ(phrase.tempo, 100.0);
    EXPECT_EQ(P::message(s.processor), "Tonalidad sugerida: revisala. ");

    // The suggested key is the one detected in what was played; it differs from the defaults
    // (C, natural minor), so the host hears of it at the next block.
    const DetectedKey key = detectKey(phrase);
    ASSERT_NE(key.tonic, 0);
    EXPECT_EQ(s.value(kKey), static_cast<float>(key.tonic));
    EXPECT_EQ(s.value(kScale), static_cast<float>(key.scale));
    s.block();
    EXPECT_TRUE(s.reported(kKey, static_cast<float>(key.tonic)));
    EXPECT_EQ(s.reported(kScale, static_cast<float>(key.scale)), key.scale != 1);
}

TEST(ProcessLoopCapture, VelocityZeroNoteOnIsCapturedAsANoteOff) {
    AudioSession s;
    s.set(kRecord, 1.0f);
    s.block();
    s.press(G4);
    s.playFor(0.6);
    s.press(G4, 0);
    s.playFor(0.3);
    s.set(kRecord, 0.0f);
    s.block();
    ASSERT_TRUE(converted(s.processor));
    const Phrase phrase = P::phrase(s.processor);
    ASSERT_EQ(phrase.notes.size(), 1u);
    EXPECT_NEAR(phrase.notes[0].length, 1.0, 0.02); // 0.6 s at 100 BPM, not the whole capture
}

TEST(ProcessLoopCapture, EventBeyond8192IsDroppedAndTheNoticeSaysSo) {
    AudioSession s;
    s.set(kRecord, 1.0f);
    s.block();
    // 4096 short notes (8192 events), then one more note-on: the 8193rd event.
    for (int n = 0; n < 4096; ++n) {
        const int32_t pitch = 48 + n % 24;
        s.press(pitch, 80, 0, static_cast<uint32_t>((n % 32) * 8));
        s.lift(pitch, 0, static_cast<uint32_t>((n % 32) * 8 + 4));
        if (n % 32 == 31) s.block();
    }
    s.press(C5);
    s.block();
    s.set(kRecord, 0.0f);
    s.block();
    ASSERT_TRUE(converted(s.processor));
    ASSERT_TRUE(eventually([&] { return P::status(s.processor) == kStatusKeySuggested; }));
    EXPECT_EQ(P::phrase(s.processor).notes.size(), 4096u);
    EXPECT_EQ(P::phrase(s.processor).notice, kLimitNotice);
    EXPECT_EQ(P::message(s.processor), std::string("Tonalidad sugerida: revisala. ") + kLimitNotice);
}

TEST(ProcessLoopCapture, SixtySecondsEndTheCaptureAndRecordReturnsToZeroInTheHost) {
    AudioSession s;
    s.set(kRecord, 1.0f);
    s.block();
    s.press(C4);
    s.playFor(1.0);
    s.lift(C4);
    s.playFor(57.0);
    s.press(G4); // still held when the limit strikes
    const bool stopped = s.runUntil([&] { return s.value(kRecord) == 0.0f; }, 3.0);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(s.reported(kRecord, 0.0f));
    const double seconds = static_cast<double>(s.samplesRun) / kRate;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LT(seconds, 60.0 + (2.0 * 256.0) / kRate); // the block in which 60 s were reached

    ASSERT_TRUE(converted(s.processor));
    const Phrase phrase = P::phrase(s.processor);
    ASSERT_EQ(phrase.notes.size(), 2u);
    EXPECT_EQ(phrase.notice, kLimitNotice);
    // The held note ends at the capture's end, 60 s in.
    EXPECT_NEAR(phrase.notes[1].end(), 60.0 * 100.0 / 60.0, 0.01);

    s.block(); // record stays off: no new capture
    EXPECT_FALSE(P::captureBusy(s.processor));
}

TEST(ProcessLoopCapture, HostTempoIsClampedWhenACaptureStarts) {
    struct Case {
        bool bbtValid;
        double hostTempo;
        float expected;
    };
    const Case cases[] = {
        {true, 300.0, 240.0f}, {true, 20.0, 30.0f}, {true, 133.5, 133.5f}, {false, 300.0, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostTempo << (c.bbtValid ? " with" : " without") << " bar/beat");
        AudioSession s;
        s.host.transport.bbtValid = c.bbtValid;
        s.host.transport.beatsPerMinute = c.hostTempo;
        s.set(kRecord, 1.0f);
        s.block();
        EXPECT_EQ(s.value(kTempo), c.expected);
        EXPECT_EQ(s.reported(kTempo, c.expected), c.expected != 100.0f);
        s.press(C4);
        s.playFor(0.5);
        s.lift(C4);
        s.set(kRecord, 0.0f);
        s.block();
        ASSERT_TRUE(converted(s.processor));
        EXPECT_EQ(P::phrase(s.processor).tempo, static_cast<double>(c.expected)); // the capture's tempo
    }
}

TEST(ProcessLoopCapture, RecordIsRefusedWhileThePreviousCaptureIsConverted) {
    AudioSession s;
    JobLog jobs(s.processor);
    jobs.holdNextJob();
    s.set(kRecord, 1.0f);
    s.block();
    s.press(C4);
    s.block();
    s.set(kRecord, 0.0f);
    s.block();
    ASSERT_TRUE(jobs.waitHeld());
    s.set(kRecord, 1.0f);
    s.block();
    EXPECT_EQ(s.value(kRecord), 0.0f);
    EXPECT_TRUE(s.reported(kRecord, 0.0f));
    jobs.release();
    ASSERT_TRUE(converted(s.processor));
    s.set(kRecord, 1.0f);
    s.block();
    EXPECT_EQ(s.value(kRecord), 1.0f);
    EXPECT_TRUE(P::captureBusy(s.processor));
}

TEST(ProcessLoopCapture, BypassBlocksCapturesAndEndsARunningOne) {
    AudioSession s;
    s.set(kBypass, 1.0f);
    s.set(kRecord, 1.0f);
    s.block();
    EXPECT_FALSE(P::captureBusy(s.processor)); // no capture starts
    EXPECT_EQ(s.value(kRecord), 1.0f);         // but record stays on

    s.set(kBypass, 0.0f);
    s.block();
    EXPECT_TRUE(P::captureBusy(s.processor));
    s.press(D4);
    s.playFor(0.3);
    s.set(kBypass, 1.0f);
    s.block();
    ASSERT_TRUE(converted(s.processor));
    EXPECT_EQ(P::phrase(s.processor).notes.size(), 1u);
}

TEST(ProcessLoopCapture, ReactivationHandsTheCaptureOverAndANewRecordingCanStart) {
    AudioSession s;
    s.set(kRecord, 1.0f);
    s.block();
    s.press(A4);
    s.playFor(0.5);
    s.processor.activate(44100.0); // the host re-activates mid-capture
    s.host.rate = 44100.0;
    s.block();
    EXPECT_EQ(s.value(kRecord), 0.0f);
    EXPECT_TRUE(s.reported(kRecord, 0.0f));
    ASSERT_TRUE(converted(s.processor));
    ASSERT_EQ(P::phrase(s.processor).notes.size(), 1u); // the notes played so far are kept
    EXPECT_EQ(P::phrase(s.processor).notes[0].pitch, A4);

    s.set(kRecord, 1.0f);
    s.block();
    EXPECT_TRUE(P::captureBusy(s.processor));
    EXPECT_EQ(s.value(kRecord), 1.0f);
}

// ---- Preview ----------------------------------------------------------------------------------------

// Four quarter notes: a phrase four beats long.
Phrase fourBeats() {
    return phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 1, G4}, {3, 1, C5}});
}

// A session at 120 BPM with the four-beat phrase restored and its proposals published. The restore
// is then declared over, so a test's own setting changes are the user's: they make the proposals
// stale instead of asking the worker for a rebuild that could land in the middle of the test.
void prepare(AudioSession& s, bool loop) {
    restorePhrase(s.processor, fourBeats());
    s.set(kTempo, 120.0f);
    s.set(kLoop, loop ? 1.0f : 0.0f);
    ASSERT_TRUE(eventually([&] { return idle(s.processor) && !P::dirty(s.processor); }));
    P::settleRestore(s.processor);
    s.block();
    ASSERT_EQ(P::currentSet(s.processor)->lengths[0], 4.0);
}

TEST(ProcessLoopPreview, FourBeatsAt120EndAt415BeatsAndPlayReturnsToZero) {
    AudioSession s;
    prepare(s, false);
    s.set(kPlay, 1.0f);
    const long start = s.samplesRun;
    float loudest = 0.0f;
    const bool ended = s.runUntil(
        [&] {
            loudest = std::max(loudest, std::fabs(s.left[0]));
            return s.value(kPlay) == 0.0f;
        },
        3.0);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(s.reported(kPlay, 0.0f));
    // 4.15 beats at 120 BPM = 2.075 s: the end falls in the block holding that sample.
    const long endSample = std::lround(4.15 * 60.0 / 120.0 * kRate);
    EXPECT_GE(s.samplesRun - start, endSample);
    EXPECT_LT(s.samplesRun - start - 256, endSample);
    EXPECT_EQ(s.value(kPosition), 100.0f);
    EXPECT_GT(loudest, 0.01f);

    // Play again after the end: from the top.
    s.set(kPlay, 1.0f);
    s.block();
    EXPECT_NEAR(s.value(kPosition), 256.0 / (kRate / 2.0) / 4.0 * 100.0, 1e-3);
}

TEST(ProcessLoopPreview, PositionFollowsThePlayheadAndSurvivesAPause) {
    AudioSession s;
    prepare(s, false);
    s.set(kPlay, 1.0f);
    s.playFor(1.0); // two beats at 120 BPM, rounded up to whole blocks
    const double beats = static_cast<double>(188 * 256) / (kRate / 2.0);
    EXPECT_NEAR(s.value(kPosition), beats / 4.0 * 100.0, 1e-3);
    s.set(kPlay, 0.0f);
    EXPECT_GT(s.playFor(0.004), 0.0f); // fading out over 5 ms
    s.playFor(0.5);
    EXPECT_EQ(s.block(), 0.0f);
    const float paused = s.value(kPosition);
    EXPECT_NEAR(paused, beats / 4.0 * 100.0, 1e-3);
    s.set(kPlay, 1.0f);
    s.block();
    EXPECT_NEAR(s.value(kPosition), paused + 256.0 / (kRate / 2.0) / 4.0 * 100.0, 1e-3);
}

TEST(ProcessLoopPreview, LoopStartsAgainFromTheTop) {
    AudioSession s;
    prepare(s, true);
    s.set(kPlay, 1.0f);
    s.playFor(2.1); // past 4.15 beats
    EXPECT_EQ(s.value(kPlay), 1.0f);
    EXPECT_LT(s.value(kPosition), 5.0f);
    EXPECT_GT(s.playFor(0.3), 0.01f); // and it sounds
}

TEST(ProcessLoopPreview, StartActionRewindsAndStops) {
    AudioSession s;
    prepare(s, false);
    s.set(kPlay, 1.0f);
    s.playFor(1.0);
    EXPECT_GT(s.value(kPosition), 40.0f);
    s.processor.setState("action", "start");
    s.block();
    EXPECT_EQ(s.value(kPlay), 0.0f);
    EXPECT_TRUE(s.reported(kPlay, 0.0f));
    EXPECT_EQ(s.value(kPosition), 0.0f);
}

TEST(ProcessLoopPreview, VariantChangeStartsTheNewVariantFromTheTop) {
    AudioSession s;
    prepare(s, false);
    s.set(kPlay, 1.0f);
    s.playFor(1.0);
    s.set(kVariation, 1.0f); // stops the preview
    s.block();
    EXPECT_EQ(s.value(kPlay), 0.0f);
    EXPECT_EQ(s.value(kPosition), 0.0f);
    s.set(kPlay, 1.0f);
    EXPECT_GT(s.playFor(0.5), 0.01f); // proposals are clean after a restore: they play
    EXPECT_GT(s.value(kPosition), 0.0f);
}

// Two publications between blocks can free the set the preview was playing and allocate the newest
// at its address. The preview must still notice a new set: start it from the top, not resume in the
// middle of its events.
TEST(ProcessLoopPreview, ANewSetAtTheAddressOfTheOldOneStartsFromTheTop) {
    AudioSession s;
    prepare(s, false);
    s.set(kPlay, 1.0f);
    s.playFor(1.0); // halfway through the four beats, past the first events
    ASSERT_GT(s.value(kPosition), 40.0f);

    // One held A4 of eight beats, published in the place of the set being played.
    GenerationSettings settings;
    for (int i = 0; i < kParameterCount; ++i)
        settings.values[static_cast<std::size_t>(i)] = s.value(static_cast<ParameterIndex>(i));
    ProposalSet* reused = P::withdrawCurrentSet(s.processor);
    ASSERT_NE(reused, nullptr);
    *reused = buildProposalSet(phraseOf({{0, 8, A4}}), settings);
    P::publish(s.processor, reused);
    ASSERT_EQ(P::currentSet(s.processor), reused);

    s.block();
    EXPECT_NEAR(s.value(kPosition), 256.0 / (kRate / 2.0) / 8.0 * 100.0, 1e-3) << "from the top";
    EXPECT_GT(s.playFor(0.3), 0.01f) << "the held A4 sounds";
}

// The worker builds over replaced sets: two generations between two blocks put the newest set at
// the address of the one the preview was playing, and the preview starts it from the top.
TEST(ProcessLoopPreview, ARebuiltSetAtTheSameAddressStartsFromTheTop) {
    AudioSession s;
    prepare(s, false);
    const ProposalSet* played = P::currentSet(s.processor);
    s.set(kPlay, 1.0f);
    s.playFor(1.0);
    EXPECT_GT(s.value(kPosition), 40.0f);
    float seed = 2.0f;
    do { // until a generation is built over the storage of the played set (the second, usually)
        s.set(kSeed, seed++);
        s.processor.setState("generate", "");
        ASSERT_TRUE(eventually([&] { return !P::dirty(s.processor) && idle(s.processor); }));
    } while (P::currentSet(s.processor) != played && seed < 8.0f);
    ASSERT_EQ(P::currentSet(s.processor), played);
    s.set(kPlay, 1.0f);
    s.block();
    EXPECT_NEAR(s.value(kPosition), 256.0 / (kRate / 2.0) / 4.0 * 100.0, 1e-3);
}

TEST(ProcessLoopPreview, DirtyProposalsAreNotPreviewedButTheOriginalIs) {
    AudioSession s;
    prepare(s, false);
    s.set(kCorrect, 50.0f); // settings changed: the proposals are stale
    ASSERT_EQ(s.value(kDirty), 1.0f);
    s.set(kVariation, 2.0f);
    s.set(kPlay, 1.0f);
    EXPECT_EQ(s.playFor(0.5), 0.0f);
    EXPECT_EQ(s.value(kPosition), 0.0f);
    EXPECT_EQ(s.value(kPlay), 1.0f); // play stays on

    s.set(kVariation, 0.0f);
    s.set(kPlay, 1.0f);
    EXPECT_GT(s.playFor(0.5), 0.01f);
    EXPECT_GT(s.value(kPosition), 0.0f);
}

TEST(ProcessLoopPreview, PlayWithoutProposalsIsSilentAndStaysOn) {
    AudioSession s;
    s.set(kPlay, 1.0f);
    EXPECT_EQ(s.playFor(0.2), 0.0f);
    EXPECT_EQ(s.value(kPosition), 0.0f);
    EXPECT_EQ(s.value(kPlay), 1.0f);
}

TEST(ProcessLoopPreview, AllNotesOffLeavesThePreviewSounding) {
    AudioSession s;
    prepare(s, true);
    s.set(kPlay, 1.0f);
    s.press(C5);
    s.playFor(0.1);
    s.controller(123);
    s.playFor(0.6);
    EXPECT_GT(s.playFor(0.2), 0.01f);
}

// ---- Meters and level -------------------------------------------------------------------------------

TEST(ProcessLoopMeters, OutpeakIsThePeakOfTheLastBlockInDecibels) {
    AudioSession s;
    s.press(E4, 127);
    for (int b = 0; b < 20; ++b) {
        const float peak = s.block();
        ASSERT_EQ(s.value(kOutPeak), static_cast<float>(20.0 * std::log10(static_cast<double>(peak))));
    }
}

// The meter's floor is the parameter's own minimum, exactly: a host showing it, or comparing it
// with the declared range, sees -90 and not a hair above.
TEST(ProcessLoopMeters, NothingHeardReadsExactlyMinus90) {
    const struct {
        const char* what;
        void (*before)(AudioSession&);
    } cases[] = {
        {"a fresh processor", [](AudioSession&) {}},
        {"an empty block", [](AudioSession& s) { s.block(0); }},
        {"a silent block", [](AudioSession& s) { s.block(); }},
        {"an empty block after a loud one",
         [](AudioSession& s) {
             s.press(E4, 127);
             s.playFor(0.1);
             s.block(0);
         }},
        {"silence after a released note",
         [](AudioSession& s) {
             s.press(E4, 127);
             s.playFor(0.1);
             s.lift(E4);
             s.playFor(0.6); // release lasts about 0.47 s
             s.block();
         }},
        {"bypass over a held note",
         [](AudioSession& s) {
             s.press(E4, 127);
             s.playFor(0.1);
             s.set(kBypass, 1.0f);
             s.block();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSession s;
        c.before(s);
        EXPECT_EQ(s.value(kOutPeak), -90.0f);
    }
}

TEST(ProcessLoopMeters, EmptyBlockStillUpdatesPosition) {
    AudioSession s;
    prepare(s, false);
    s.set(kPlay, 1.0f);
    s.playFor(0.5);
    s.processor.setState("action", "start");
    s.block(0);
    EXPECT_EQ(s.value(kPosition), 0.0f);
}

TEST(ProcessLoopMeters, LevelGlidesToItsTarget) {
    // A steady note heard at 0 dB and at -36 dB: the level ratio is 36 dB once the gain has settled.
    struct Case {
        float db;
    };
    float peaks[2] = {};
    int n = 0;
    for (Case c : {Case{0.0f}, Case{-36.0f}}) {
        AudioSession s;
        s.set(kLevel, c.db);
        s.set(kSound, 2.0f);
        s.press(A4, 127);
        s.playFor(0.2);
        peaks[n++] = s.block();
    }
    EXPECT_NEAR(20.0 * std::log10(peaks[0] / peaks[1]), 36.0, 0.5); // tanh bends the loud one a little
}

} // namespace
} // namespace brinmoor
