// SPDX-License-Identifier: ISC
#include "ProcessorTestSupport.h"

#include "KeyDetection.h"
#include "MidiFileReader.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace brinmoor {
namespace {

using namespace test;
using P = ProcessorProbe;

// What an import of this file must produce, found with the same readers the worker uses.
struct ExpectedImport {
    Phrase phrase;
    DetectedKey key;
};
ExpectedImport expectImport(const std::string& path) {
    ExpectedImport e;
    e.phrase = parseMidiFile(readMidiFileBytes(path));
    e.key = detectKey(e.phrase);
    return e;
}

void importFile(AssistantProcessor& p, const std::string& path) {
    p.setState("source", path.c_str());
    ASSERT_TRUE(eventually([&] { return P::status(p) != kStatusWorking; }));
    ASSERT_EQ(P::status(p), kStatusKeySuggested) << P::message(p);
}

TEST(WorkerImport, SuggestsTheKeyAndBuildsProposals) {
    const std::string path = writeMidi("import-e-major.mid", tuneInEMajor());
    const ExpectedImport expected = expectImport(path);
    ASSERT_NE(expected.key.tonic, 0); // the parameters must visibly change
    ASSERT_NE(expected.key.scale, 1);

    AssistantProcessor p;
    p.setState("locks", "0 1");
    ASSERT_TRUE(eventually([&] { return idle(p); }));
    p.takePendingHostUpdates();
    p.setState("source", path.c_str());
    const int32_t revision = P::revision(p);
    ASSERT_TRUE(eventually([&] { return P::status(p) != kStatusWorking; }));

    EXPECT_EQ(P::status(p), kStatusKeySuggested);
    EXPECT_EQ(P::message(p), "Tonalidad sugerida: revisala. " + expected.phrase.notice);
    EXPECT_EQ(P::phrase(p), expected.phrase);
    EXPECT_TRUE(P::locks(p).empty());
    EXPECT_TRUE(P::dirty(p));
    EXPECT_EQ(P::revision(p), revision); // so a generation asked for next is not dropped
    EXPECT_EQ(p.getParameterValue(kKey), static_cast<float>(expected.key.tonic));
    EXPECT_EQ(p.getParameterValue(kScale), static_cast<float>(expected.key.scale));
    EXPECT_EQ(p.getParameterValue(kTempo), 96.0f);
    EXPECT_EQ(p.takePendingHostUpdates(),
              (uint64_t{1} << kKey) | (uint64_t{1} << kScale) | (uint64_t{1} << kTempo));

    const ProposalSet* set = P::currentSet(p);
    ASSERT_NE(set, nullptr);
    for (int variation = 0; variation < 4; ++variation) {
        p.setParameterValue(kVariation, static_cast<float>(variation));
        ViewCopies copies;
        ASSERT_EQ(parseViewText(p.viewText(), copies), ViewReadResult::Read);
        EXPECT_EQ(copies.sourceView.notes.size(), expected.phrase.notes.size());
        EXPECT_EQ(formatNotesText(copies.resultView),
                  formatNotesText(set->phrases[static_cast<std::size_t>(variation)]));
        EXPECT_FALSE(copies.resultView.notes.empty());
    }
}

TEST(WorkerImport, ClampsTheTempo) {
    for (const auto& [tempo, expected] : {std::pair<double, float>{20.0, 30.0f}, {300.0, 240.0f}}) {
        Phrase tune = tuneInC();
        tune.tempo = tempo;
        AssistantProcessor p;
        importFile(p, writeMidi("import-tempo.mid", tune));
        EXPECT_EQ(p.getParameterValue(kTempo), expected);
        EXPECT_EQ(P::phrase(p).tempo, static_cast<double>(expected));
    }
}

// Found by the host-boundary fuzzer: a `source` state with an empty path asks for no import, yet
// said "working" for good. Once the worker is idle the status is the one the state found.
TEST(WorkerIdle, AnEmptySourceLeavesNoWorkingStatusBehind) {
    const struct {
        const char* what;
        void (*before)(AssistantProcessor&);
        int32_t status;
    } cases[] = {
        {"a fresh processor", [](AssistantProcessor&) {}, kStatusNothingDone},
        {"after a restore",
         [](AssistantProcessor& p) {
             restorePhrase(p, tuneInC());
             P::settleRestore(p);
             p.setState("action", "start");
         },
         kStatusProposalsReady},
        {"after a failed generation",
         [](AssistantProcessor& p) {
             p.setState("generate", "");
             ASSERT_TRUE(eventually([&] { return idle(p) && P::status(p) == kStatusFailed; }));
         },
         kStatusFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AssistantProcessor p;
        c.before(p);
        p.setState("source", "");
        EXPECT_TRUE(eventually([&] { return idle(p) && P::status(p) == c.status; }));
    }
}

TEST(WorkerImport, SettingChangedWhileImportingDropsTheResult) {
    const std::string path = writeMidi("import-dropped.mid", tuneInEMajor());
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    P::settleRestore(p);           // the setting below is the user's
    p.setState("action", "start"); // a user's command: the source below is an import of its own
    const ProposalSet* before = P::currentSet(p);
    JobLog log(p);
    log.holdNextJob();
    p.setState("source", path.c_str());
    ASSERT_TRUE(log.waitHeld());
    p.setParameterValue(kCorrect, 40.0f);
    log.release();
    ASSERT_TRUE(log.waitEnded(1));
    // Nothing is left to do: once the worker is idle the status is the one the import found.
    EXPECT_TRUE(eventually([&] { return idle(p) && P::status(p) == kStatusProposalsReady; }));
    EXPECT_EQ(P::message(p), "Proyecto recuperado. Revisa tonalidad y propuesta.");
    EXPECT_EQ(P::phrase(p), tuneInC());
    EXPECT_EQ(P::currentSet(p), before);
    EXPECT_EQ(p.getParameterValue(kTempo), 100.0f);
}

TEST(WorkerGenerate, RebuildsWithTheCurrentSettingsAndLocks) {
    AssistantProcessor p;
    Phrase tune = tuneInC();
    tune.notice = "Mapa de tempo reducido al primer tempo. ";
    p.setState("notes", formatNotesText(tune).c_str());
    ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusProposalsReady; }));
    P::settleRestore(p); // the changes below are the user's
    p.setParameterValue(kSeed, 77.0f);
    p.setState("action", "lock:2");
    EXPECT_TRUE(P::dirty(p));
    p.setState("generate", "");
    ASSERT_TRUE(eventually([&] { return P::status(p) != kStatusWorking; }));
    EXPECT_EQ(P::status(p), kStatusProposalsReady);
    // The restored phrase carries no notice: the note-list text does not keep it.
    EXPECT_EQ(P::message(p), "Tres propuestas listas. Compara con Original. ");
    EXPECT_FALSE(P::dirty(p));

    GenerationSettings settings;
    for (uint32_t i = 0; i < kParameterCount; ++i)
        settings.values[i] = p.getParameterValue(i);
    settings.values[kStatus] = 0.0f; // slots the build never reads
    settings.values[kDirty] = 1.0f;
    settings.lockedIds = {2};
    const ProposalSet expected = buildProposalSet(P::phrase(p), settings);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(formatNotesText(P::currentSet(p)->phrases[i]), formatNotesText(expected.phrases[i])) << i;
}

// A job overtaken by a change that asks for nothing more is still the newest result: its proposals
// are shown, marked stale, and the status does not stay at "working" with nothing to do.
TEST(WorkerOvertaken, AJobOvertakenByAnEditIsReadyButStale) {
    struct Case {
        const char* job;
        std::function<void(AssistantProcessor&)> before; // what the user or the host did first
        std::function<void(AssistantProcessor&)> start;  // the request that starts the job
        const char* edit;
    };
    const Case cases[] = {
        {"generation", [](AssistantProcessor& p) { restorePhrase(p, tuneInC()); },
         [](AssistantProcessor& p) { p.setState("generate", ""); }, "lock:1"},
        {"restore", [](AssistantProcessor& p) { P::setRestoreSettleTime(p, std::chrono::milliseconds(0)); },
         [](AssistantProcessor& p) { p.setState("notes", formatNotesText(tuneInEMajor()).c_str()); },
         "lock:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        AssistantProcessor p;
        c.before(p);
        const ProposalSet* before = P::currentSet(p);
        JobLog log(p);
        log.holdNextJob();
        c.start(p);
        ASSERT_TRUE(log.waitHeld());
        p.setState("action", c.edit);
        log.release();
        ASSERT_TRUE(log.waitEnded(1));
        EXPECT_TRUE(idle(p));
        EXPECT_EQ(P::status(p), kStatusProposalsReady);
        EXPECT_NE(P::currentSet(p), nullptr);
        EXPECT_NE(P::currentSet(p), before);
        EXPECT_TRUE(P::dirty(p));
    }
}

// A state refused while a job runs (a project whose saved locks are damaged) stays on the status
// line: the job's outcome must not hide it, or the project would reopen reading "recovered" with
// its locks silently gone. The job's result is kept all the same.
TEST(WorkerRefusal, AStateRefusedWhileAJobRunsStaysShown) {
    struct Case {
        const char* job;
        std::function<void(AssistantProcessor&)> before;
        std::function<void(AssistantProcessor&)> start;
    };
    const Case cases[] = {
        {"restore of a project", [](AssistantProcessor&) {},
         [](AssistantProcessor& p) { p.setState("notes", formatNotesText(tuneInEMajor()).c_str()); }},
        {"generation", [](AssistantProcessor& p) { restorePhrase(p, tuneInC()); },
         [](AssistantProcessor& p) { p.setState("generate", ""); }},
    };
    for (const bool held : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.job) + (held ? ", refused while the job runs" : ", refused at once"));
            AssistantProcessor p;
            c.before(p);
            const ProposalSet* before = P::currentSet(p);
            JobLog log(p);
            if (held) log.holdNextJob();
            c.start(p);
            if (held) {
                ASSERT_TRUE(log.waitHeld());
            }
            p.setState("locks", "2 9000 ");
            EXPECT_EQ(P::status(p), kStatusFailed);
            log.release();
            ASSERT_TRUE(log.waitEnded(1));
            ASSERT_TRUE(eventually([&] { return idle(p); }));
            EXPECT_EQ(P::status(p), kStatusFailed);
            EXPECT_EQ(P::message(p), kBadLocksText);
            EXPECT_NE(P::currentSet(p), nullptr);
            EXPECT_NE(P::currentSet(p), before);
        }
    }
}

// The next request of a job of its own shows that job's outcome again.
TEST(WorkerRefusal, TheNextRequestShowsItsOwnOutcome) {
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    p.setState("locks", "2 9000 ");
    ASSERT_EQ(P::status(p), kStatusFailed);
    p.setState("generate", "");
    ASSERT_TRUE(eventually([&] { return idle(p) && P::status(p) != kStatusWorking; }));
    EXPECT_EQ(P::status(p), kStatusProposalsReady);
}

// An overtaking change that asks for a job of its own leaves the outcome to that job.
TEST(WorkerGenerate, GenerationOvertakenByANewRequestIsDropped) {
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    JobLog log(p);
    log.holdNextJob();
    p.setState("generate", "");
    ASSERT_TRUE(log.waitHeld());
    p.setState("locks", "1 ");
    log.release();
    ASSERT_TRUE(log.waitEnded(2));
    ASSERT_TRUE(eventually([&] { return idle(p); }));
    EXPECT_EQ(log.started(), std::vector<JobKind>({JobKind::Generate, JobKind::Restore}));
    EXPECT_EQ(P::status(p), kStatusProposalsReady);
    EXPECT_EQ(P::message(p), "Proyecto recuperado. Revisa tonalidad y propuesta.");
    EXPECT_FALSE(P::dirty(p));
}

TEST(WorkerExport, VariantZeroWhileDirtyButNotAProposal) {
    const std::string source = writeMidi("export-source.mid", tuneInEMajor());
    AssistantProcessor p;
    importFile(p, source);
    ASSERT_TRUE(P::dirty(p));

    const std::string out0 = tempPath("export-variant0.mid");
    p.setParameterValue(kTempo, 120.0f);
    p.setState("export", ("0|" + out0).c_str());
    ASSERT_TRUE(eventually([&] { return P::status(p) != kStatusExporting; }));
    EXPECT_EQ(P::status(p), kStatusExported) << P::message(p);
    EXPECT_EQ(P::message(p), "MIDI exportado. Arrastralo a tu instrumento en el DAW.");
    Phrase original = P::currentSet(p)->phrases[0];
    original.tempo = 120.0;
    EXPECT_EQ(readBytes(out0), buildMidiFileBytes(original, kExportAll));

    const std::string out2 = tempPath("export-variant2.mid");
    p.setParameterValue(kVariation, 2.0f);
    p.setState("export", ("0|" + out2).c_str());
    ASSERT_TRUE(eventually([&] { return P::status(p) != kStatusExporting; }));
    EXPECT_EQ(P::status(p), kStatusFailed);
    EXPECT_EQ(P::message(p), "Genera de nuevo antes de exportar la propuesta.");
    EXPECT_TRUE(readBytes(out2).empty());
    EXPECT_TRUE(P::dirty(p)); // an export leaves the settings state alone
}

TEST(WorkerExport, ProposalAfterGenerationWithTheChosenContent) {
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    // The setting below is the user's: with the restore still open it would ask for a rebuild
    // of its own, ready and clean before the generation has even started.
    P::settleRestore(p);
    p.setParameterValue(kChords, 1.0f);
    p.setState("generate", "");
    ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusProposalsReady && !P::dirty(p) && idle(p); }));
    for (int mode = 0; mode < 3; ++mode) {
        const std::string out = tempPath("export-mode" + std::to_string(mode) + ".mid");
        p.setParameterValue(kVariation, 3.0f);
        p.setState("export", (std::to_string(mode) + "|" + out).c_str());
        ASSERT_TRUE(eventually([&] { return P::status(p) != kStatusExporting; }));
        ASSERT_EQ(P::status(p), kStatusExported) << P::message(p);
        Phrase chosen = P::currentSet(p)->phrases[3];
        chosen.tempo = 100.0;
        EXPECT_EQ(readBytes(out), buildMidiFileBytes(chosen, mode)) << mode;
    }
}

TEST(WorkerExport, BeforeAnyProposalFailsForEveryVariant) {
    for (int variation = 0; variation < 4; ++variation) {
        AssistantProcessor p;
        p.setParameterValue(kVariation, static_cast<float>(variation));
        const std::string out = tempPath("export-none.mid");
        p.setState("export", ("0|" + out).c_str());
        ASSERT_TRUE(eventually([&] { return P::status(p) != kStatusExporting; }));
        EXPECT_EQ(P::status(p), kStatusFailed);
        EXPECT_EQ(P::message(p), "Genera de nuevo antes de exportar la propuesta.");
        EXPECT_TRUE(readBytes(out).empty());
    }
}

TEST(WorkerExport, NeverOverwritesTheSourceFile) {
    const std::string source = writeMidi("export-onto-source.mid", tuneInEMajor());
    const std::vector<uint8_t> original = readBytes(source);
    AssistantProcessor p;
    importFile(p, source);
    // The same file, also when spelled differently.
    const std::size_t slash = source.find_last_of("/\\"); // Windows temporary folders use backslashes
    const std::string dir = source.substr(0, slash);
    const std::string name = source.substr(slash + 1);
    for (const std::string& target : {source, dir + "/./" + name}) {
        p.setState("export", ("1|" + target).c_str());
        ASSERT_TRUE(eventually([&] { return P::status(p) != kStatusExporting; }));
        EXPECT_EQ(P::status(p), kStatusFailed);
        EXPECT_EQ(P::message(p), "Elige otro nombre para conservar el MIDI original.");
        EXPECT_EQ(readBytes(source), original);
    }
}

TEST(WorkerQueue, OneJobAtATimeInPriorityOrder) {
    const std::string path = writeMidi("priority.mid", tuneInEMajor());
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    JobLog log(p);
    log.holdNextJob();
    p.setState("generate", "");
    ASSERT_TRUE(log.waitHeld());
    // Everything below waits while the generation is held; requests of one kind merge.
    const std::string out = tempPath("priority-out.mid");
    p.setState("export", ("0|" + out).c_str());
    p.setState("generate", "");
    p.setState("generate", "");
    p.setState("locks", "1");
    p.setState("source", path.c_str());
    P::handOverCapture(p, {{0.0, C4, 100, 0, true}, {0.5, C4, 0, 0, false}}, 1.0, 120.0, false);
    log.release();
    ASSERT_TRUE(log.waitEnded(6));
    EXPECT_TRUE(eventually([&] { return idle(p); }));
    const std::vector<JobKind> expected = {JobKind::Generate, JobKind::Capture,  JobKind::Import,
                                           JobKind::Restore,  JobKind::Generate, JobKind::Export};
    EXPECT_EQ(log.started(), expected);
    // The held generation was made stale by the requests that arrived meanwhile; capture and import
    // were both accepted (requests move the revision when they arrive, not when they run), the
    // import last, and the restore and generation then worked on the imported phrase.
    EXPECT_EQ(P::phrase(p), expectImport(path).phrase);
    EXPECT_EQ(P::status(p), kStatusExported) << P::message(p);
}

TEST(WorkerCapture, RecordingBecomesTheSourcePhrase) {
    AssistantProcessor p;
    JobLog log(p);
    // One bar at 120 BPM: C and E, with G still held when the recording stops.
    P::handOverCapture(p,
                       {{0.0, C4, 90, 0, true},
                        {0.25, E4, 80, 0, true},
                        {0.5, C4, 0, 0, false},
                        {0.75, G4, 70, 0, true},
                        {1.0, E4, 0, 0, false}},
                       2.0, 120.0, true);
    ASSERT_TRUE(log.waitEnded(1));
    EXPECT_EQ(P::status(p), kStatusKeySuggested);
    EXPECT_EQ(P::message(p),
              "Tonalidad sugerida: revisala. Grabacion limitada a 60 segundos / 8192 eventos. ");
    EXPECT_FALSE(P::captureBusy(p));
    const Phrase phrase = P::phrase(p);
    ASSERT_EQ(phrase.notes.size(), 3u);
    EXPECT_EQ(phrase.notes[2].pitch, G4);
    EXPECT_EQ(phrase.notes[2].start + phrase.notes[2].length, 4.0); // held to the end: 2 s = 4 beats
    EXPECT_EQ(p.getParameterValue(kTempo), 120.0f);
    EXPECT_NE(P::currentSet(p), nullptr);
}

TEST(WorkerCapture, NothingUsableFailsAndFreesTheRecorder) {
    const std::vector<std::vector<CaptureEvent>> captures = {
        {{0.1, C4, 0, 0, false}, {0.2, E4, 0, 0, false}},  // only note-offs
        {{0.0, 36, 100, 9, true}, {0.5, 36, 0, 9, false}}, // only drums (MIDI channel 10)
        {},
    };
    for (const auto& events : captures) {
        AssistantProcessor p;
        JobLog log(p);
        P::handOverCapture(p, events, 1.0, 100.0, false);
        ASSERT_TRUE(log.waitEnded(1));
        EXPECT_EQ(P::status(p), kStatusFailed);
        EXPECT_EQ(P::message(p), "No se recibieron notas MIDI. Usa un controlador o importa .mid.");
        EXPECT_FALSE(P::captureBusy(p));
        EXPECT_TRUE(P::phrase(p).notes.empty());
    }
}

// A job that fails while a capture waits must not free the recorder: a new recording would
// overwrite the events before they are converted.
TEST(WorkerCapture, OtherJobsFailingKeepTheRecorderBusy) {
    AssistantProcessor p;
    JobLog log(p);
    log.holdNextJob();
    p.setState("generate", ""); // no phrase: this job fails
    ASSERT_TRUE(log.waitHeld());
    P::handOverCapture(p, {{0.0, C4, 100, 0, true}, {0.5, C4, 0, 0, false}}, 1.0, 100.0, false);
    log.holdNextJob();
    log.release();
    ASSERT_TRUE(log.waitHeld());
    EXPECT_EQ(log.started(), std::vector<JobKind>({JobKind::Generate, JobKind::Capture}));
    EXPECT_EQ(P::message(p), "Importa o graba notas antes de generar.");
    EXPECT_TRUE(P::captureBusy(p));
    log.release();
    ASSERT_TRUE(log.waitEnded(2));
    EXPECT_FALSE(P::captureBusy(p));
    EXPECT_EQ(P::status(p), kStatusKeySuggested);
}

// A host restores a project by handing back source, notes and locks; the saved notes come back
// without importing the file again, even when it changed on disk meanwhile.
TEST(WorkerRestore, ProjectComesBackWithoutImportingAgain) {
    const std::string path = writeMidi("project-source.mid", tuneInEMajor());
    std::string savedNotes, savedLocks;
    {
        AssistantProcessor p;
        importFile(p, path);
        p.setState("action", "lock:3");
        p.setState("action", "lock:5");
        savedNotes = p.getState("notes");
        savedLocks = p.getState("locks");
        ASSERT_EQ(p.getState("source"), path);
    }
    writeBytes(path, buildMidiFileBytes(tuneInC(), kExportAll)); // the file changed since

    using Order = std::vector<const char*>;
    // The framework's own order (keys sorted: locks, notes, source) and the order the states are
    // declared in. In the first, the worker is held on the job the locks ask for, so the source
    // arrives while the notes' restore waits, as when the host's calls follow each other closely.
    for (const Order& order : {Order{"locks", "notes", "source"}, Order{"source", "notes", "locks"}}) {
        for (int round = 0; round < 3; ++round) {
            const bool holdFirstJob = std::string(order[0]) == "locks";
            AssistantProcessor p;
            JobLog log(p);
            if (holdFirstJob) log.holdNextJob();
            for (const char* key : order) {
                const std::string& value = std::string(key) == "notes"   ? savedNotes
                                           : std::string(key) == "locks" ? savedLocks
                                                                         : path;
                p.setState(key, value.c_str());
                if (holdFirstJob && std::string(key) == order[0]) {
                    ASSERT_TRUE(log.waitHeld());
                }
            }
            log.release();
            ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusProposalsReady && idle(p); }))
                << order[0] << ": status " << P::status(p) << " " << P::message(p);
            EXPECT_EQ(P::message(p), "Proyecto recuperado. Revisa tonalidad y propuesta.");
            EXPECT_EQ(p.getState("notes"), savedNotes) << order[0];
            EXPECT_EQ(p.getState("locks"), "3 5 ");
            EXPECT_EQ(p.getState("source"), path);
            EXPECT_FALSE(P::dirty(p));
            const auto ended = log.ended();
            // In the declared order an import may start before the notes arrive; it is then dropped.
            if (holdFirstJob) {
                EXPECT_EQ(std::count(ended.begin(), ended.end(), JobKind::Import), 0);
            }
        }
    }
}

TEST(WorkerRestore, SourceArrivingWhileTheRestoreRunsIsOnlyRemembered) {
    const std::string path = writeMidi("restore-running.mid", tuneInEMajor());
    AssistantProcessor p;
    JobLog log(p);
    log.holdNextJob();
    p.setState("notes", formatNotesText(tuneInC()).c_str());
    ASSERT_TRUE(log.waitHeld());
    p.setState("source", path.c_str());
    log.release();
    ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusProposalsReady && idle(p); }));
    EXPECT_EQ(log.started(), std::vector<JobKind>{JobKind::Restore});
    EXPECT_EQ(P::phrase(p), tuneInC());
    EXPECT_EQ(p.getState("source"), path);

    // Once the project is back, choosing a file imports it as usual.
    p.setState("source", path.c_str());
    ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusKeySuggested; }));
    EXPECT_EQ(P::phrase(p), expectImport(path).phrase);
}

// Right after the notes the source is part of the same restore, however fast the worker was.
TEST(WorkerRestore, SourceRightAfterNotesIsOnlyRemembered) {
    const std::string path = writeMidi("restore-after-notes.mid", tuneInEMajor());
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    JobLog log(p);
    p.setState("source", path.c_str());
    EXPECT_EQ(P::status(p), kStatusProposalsReady);
    EXPECT_EQ(p.getState("source"), path);
    EXPECT_FALSE(P::anyRequest(p));

    // Any other state in between: a source is the user's import.
    restorePhrase(p, tuneInC());
    p.setState("action", "start");
    p.setState("source", path.c_str());
    ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusKeySuggested; }));
    EXPECT_EQ(log.started(), std::vector<JobKind>({JobKind::Restore, JobKind::Import}));
}

// The host's calls may come slowly enough for the worker to finish each restore in between: the
// source that follows the notes and locks of a project still belongs to it.
TEST(WorkerRestore, SourceAfterFinishedRestoresOfTheSameProjectIsOnlyRemembered) {
    const std::string path = writeMidi("restore-slow-host.mid", tuneInEMajor());
    AssistantProcessor p;
    JobLog log(p);
    p.setState("notes", formatNotesText(tuneInC()).c_str());
    ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusProposalsReady && idle(p); }));
    p.setState("locks", "1 ");
    ASSERT_TRUE(eventually([&] { return idle(p); }));
    p.setState("source", path.c_str());
    EXPECT_FALSE(P::anyRequest(p));
    EXPECT_EQ(log.started(), std::vector<JobKind>({JobKind::Restore, JobKind::Restore}));
    EXPECT_EQ(P::phrase(p), tuneInC());
    EXPECT_EQ(P::locks(p), std::set<uint32_t>{1});
    EXPECT_EQ(p.getState("source"), path);
}

TEST(WorkerRestore, EmptyPhraseRestoresNothing) {
    AssistantProcessor p;
    JobLog log(p);
    p.setState("locks", "");
    ASSERT_TRUE(log.waitEnded(1));
    EXPECT_EQ(P::currentSet(p), nullptr);
    EXPECT_EQ(P::status(p), kStatusNothingDone);
    EXPECT_TRUE(P::dirty(p));
}

// A project saved without a phrase reopens as it was saved: nothing done, no message.
TEST(WorkerRestore, ProjectWithoutPhraseReopensAsSaved) {
    AssistantProcessor saved;
    const std::string notes = saved.getState("notes");
    AssistantProcessor p;
    p.setState("notes", notes.c_str());
    p.setState("locks", "");
    ASSERT_TRUE(eventually([&] { return idle(p); }));
    EXPECT_EQ(P::status(p), kStatusNothingDone);
    EXPECT_EQ(P::message(p), "");
    EXPECT_EQ(P::currentSet(p), nullptr);
}

// The proposals a restore must end with: built from the restored phrase and locks with the
// processor's settings of that moment.
ProposalSet proposalsFor(const AssistantProcessor& p) {
    GenerationSettings settings;
    for (uint32_t i = 0; i < kParameterCount; ++i)
        settings.values[i] = p.getParameterValue(i);
    settings.lockedIds = P::locks(p);
    return buildProposalSet(P::phrase(p), settings);
}

void expectRestoredWithTheSavedSettings(const AssistantProcessor& p) {
    ASSERT_TRUE(eventually([&] { return idle(p) && P::status(p) != kStatusWorking; }));
    EXPECT_EQ(P::status(p), kStatusProposalsReady) << P::message(p);
    EXPECT_FALSE(P::dirty(p));
    const ProposalSet expected = proposalsFor(p);
    ASSERT_NE(P::currentSet(p), nullptr);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(formatNotesText(P::currentSet(p)->phrases[i]), formatNotesText(expected.phrases[i])) << i;
}

// The saved settings a host hands back with a project: key 9, scale 2, preserve 40, chords on.
const std::vector<std::pair<uint32_t, float>> kSavedSettings = {
    {kKey, 9.0f}, {kScale, 2.0f}, {kPreserve, 40.0f}, {kChords, 1.0f}};

void applySavedSettings(AssistantProcessor& p) {
    for (const auto& [index, value] : kSavedSettings)
        p.setParameterValue(index, value);
}

// Hosts hand the saved settings over while the restore job runs, or after it ended (some a good
// while later): both are part of the restore, whose proposals are rebuilt with them.
TEST(WorkerRestore, SettingsArrivingDuringTheRestoreAreTakenIn) {
    for (const bool whileRunning : {true, false}) {
        SCOPED_TRACE(whileRunning ? "while the restore job runs" : "after it ended");
        AssistantProcessor p;
        JobLog log(p);
        if (whileRunning) log.holdNextJob();
        p.setState("notes", formatNotesText(tuneInEMajor()).c_str());
        p.setState("locks", "1 4 ");
        if (whileRunning) {
            ASSERT_TRUE(log.waitHeld());
        } else {
            ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusProposalsReady && idle(p); }));
        }
        applySavedSettings(p);
        log.release();
        expectRestoredWithTheSavedSettings(p);
        EXPECT_EQ(P::message(p), "Proyecto recuperado. Revisa tonalidad y propuesta.");
        EXPECT_EQ(P::locks(p), (std::set<uint32_t>{1, 4}));
        EXPECT_EQ(p.getParameterValue(kKey), 9.0f);
    }
}

// Once the restore has settled, a changed setting is the user's: the proposals become stale.
TEST(WorkerRestore, ASettingChangedAfterTheRestoreSettledMarksTheProposalsStale) {
    AssistantProcessor p;
    P::setRestoreSettleTime(p, std::chrono::milliseconds(30));
    restorePhrase(p, tuneInEMajor());
    ASSERT_TRUE(eventually([&] { return !P::restoreOpen(p); }));
    const ProposalSet* restored = P::currentSet(p);
    p.setParameterValue(kPreserve, 40.0f);
    ASSERT_TRUE(workerWentRoundTwice(p)); // a rebuild the change asked for would have ended
    EXPECT_TRUE(idle(p));
    EXPECT_TRUE(P::dirty(p));
    EXPECT_EQ(P::status(p), kStatusProposalsReady);
    EXPECT_EQ(P::currentSet(p), restored);
}

// The audio thread announces the set it reads; a publication never frees that set.
TEST(WorkerPublication, AnnouncedSetSurvivesUntilReleased) {
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    const ProposalSet* first = P::announceCurrentSet(p);
    ASSERT_NE(first, nullptr);
    const std::string firstText = formatNotesText(first->phrases[1]);
    for (int seed = 2; seed < 5; ++seed) {
        p.setParameterValue(kSeed, static_cast<float>(seed));
        p.setState("generate", "");
        ASSERT_TRUE(eventually([&] { return !P::dirty(p) && idle(p); }));
        EXPECT_EQ(P::retiredCount(p), 1u);                        // only the announced set waits
        EXPECT_EQ(formatNotesText(first->phrases[1]), firstText); // still readable
    }
    P::announce(p, nullptr);
    p.setState("generate", "");
    ASSERT_TRUE(eventually([&] { return P::retiredCount(p) == 0 && idle(p); }));
}

// A replaced set nobody reads any more is kept and built over by a later job, so builds write into
// memory that is already there; what they write is the same as a fresh build.
TEST(WorkerPublication, ReplacedSetsAreBuiltOverAgain) {
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    const ProposalSet* first = P::currentSet(p);
    const uint64_t firstStamp = first->generation;
    std::vector<const ProposalSet*> published{first};
    for (int seed = 2; seed < 6; ++seed) {
        p.setParameterValue(kSeed, static_cast<float>(seed));
        p.setState("generate", "");
        ASSERT_TRUE(eventually([&] { return !P::dirty(p) && idle(p); }));
        published.push_back(P::currentSet(p));
        EXPECT_EQ(P::retiredCount(p), 0u); // nothing announced: nothing waits
        GenerationSettings settings;
        for (uint32_t i = 0; i < kParameterCount; ++i)
            settings.values[i] = p.getParameterValue(i);
        const ProposalSet fresh = buildProposalSet(P::phrase(p), settings);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(P::currentSet(p)->phrases[i], fresh.phrases[i]) << "seed " << seed << ", phrase " << i;
            EXPECT_EQ(P::currentSet(p)->events[i], fresh.events[i]) << "seed " << seed << ", phrase " << i;
        }
    }
    // Two sets take turns, however many publications each round made: the one replaced by a
    // publication is built over next.
    EXPECT_LE(std::set<const ProposalSet*>(published.begin(), published.end()).size(), 2u);
    EXPECT_GT(P::currentSet(p)->generation, firstStamp);
}

TEST(WorkerLifetime, DestructorLetsARunningJobFinish) {
    auto p = std::make_unique<AssistantProcessor>();
    restorePhrase(*p, tuneInC());
    JobLog log(*p);
    log.holdNextJob();
    p->setState("generate", "");
    ASSERT_TRUE(log.waitHeld());
    const AssistantProcessor* processor = p.get();
    std::atomic<bool> destroyed{false};
    std::size_t jobsEndedWhenDestroyed = 0;
    std::thread destroyer([&] {
        p.reset();
        jobsEndedWhenDestroyed = log.ended().size();
        destroyed = true;
    });
    // The destructor has asked the worker to stop; the held job keeps it from returning.
    EXPECT_TRUE(eventually([&] { return P::shutdownRequested(*processor); }));
    EXPECT_FALSE(destroyed.load());
    log.release();
    destroyer.join();
    EXPECT_EQ(jobsEndedWhenDestroyed, 1u) << "the destructor returned before the running job ended";
    EXPECT_EQ(log.ended(), std::vector<JobKind>{JobKind::Generate});
}

} // namespace
} // namespace brinmoor
