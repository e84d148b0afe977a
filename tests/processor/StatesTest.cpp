// SPDX-License-Identifier: ISC
#include "ProcessorTestSupport.h"

#include "MidiFileReader.h"
#include "UserError.h"

#include <stdexcept>

namespace brinmoor {
namespace {

using namespace test;
using P = ProcessorProbe;

// Returns the message std::stoull throws for the given digits, or an empty string when they parse.
// The expected failure text for a bad "lock:" number comes from the standard library, so the rows
// below compute it here instead of spelling it out.
std::string conversionError(const std::string& digits) {
    try {
        (void)std::stoull(digits);
    } catch (const std::exception& e) {
        return e.what();
    }
    // Reached only when the digits parse. The rows below use this only for "" and "x", which both
    // throw.
    return "";
}

// A "locks" value comes back sorted, with a space after each number. "source" echoes what was set.
// "generate", "export", "action", an unknown key and the empty key all answer an empty string.
// "info" and "view" answer the same texts as infoText and viewText.
TEST(ProcessorStates, GetStateAnswersEachKey) {
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    p.setState("locks", "7 2");
    p.setState("source", "");
    // The locks state asks for a restore on the worker, so the test waits for idle before reading
    // any state.
    ASSERT_TRUE(eventually([&] { return idle(p); }));
    EXPECT_EQ(p.getState("locks"), "2 7 ");
    EXPECT_EQ(p.getState("notes"), formatNotesText(tuneInC()));
    EXPECT_EQ(p.getState("source"), "");
    for (const char* key : {"generate", "export", "action", "other", ""})
        EXPECT_EQ(p.getState(key), "") << key;
    EXPECT_EQ(p.getState("info"), p.infoText());
    EXPECT_EQ(p.getState("view"), p.viewText());
}

// Null values for every writable key leave the processor untouched. So do values for the output
// keys "info" and "view" and for an unknown key: revision stays 0, status stays nothing done,
// there is no phrase and no job is requested.
TEST(ProcessorStates, NullValuesAndUnknownKeysChangeNothing) {
    AssistantProcessor p;
    for (const char* key : {"source", "notes", "locks", "generate", "export", "action"})
        p.setState(key, nullptr);
    // Well-formed-looking content still changes nothing, because these keys are only read back.
    p.setState("info", "6 0 0 0 0 0 0 0 0 x");
    p.setState("view", "100 4 4 1\n0 1 60 100 0 0 0\nLOCKS 0 \nVIEW\n");
    p.setState("colour", "red");
    EXPECT_EQ(P::revision(p), 0);
    EXPECT_EQ(P::status(p), kStatusNothingDone);
    EXPECT_TRUE(P::phrase(p).notes.empty());
    EXPECT_FALSE(P::anyRequest(p));
}

// A "notes" state replaces the phrase synchronously and moves the revision by one. The proposals
// come later from a restore job, which leaves the set clean.
TEST(ProcessorStates, NotesReplaceThePhraseAndAskForARestore) {
    AssistantProcessor p;
    p.setParameterValue(kPlay, 1.0f);
    const Phrase tune = tuneInC();
    p.setState("notes", formatNotesText(tune).c_str());
    EXPECT_EQ(P::phrase(p), tune);
    EXPECT_EQ(P::revision(p), 1);
    EXPECT_EQ(p.getParameterValue(kPlay), 1.0f); // the preview keeps running
    // The restore runs on the worker, so the status is polled instead of read once.
    ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusProposalsReady; }));
    EXPECT_EQ(P::message(p), "Proyecto recuperado. Revisa tonalidad y propuesta.");
    EXPECT_FALSE(P::dirty(p));
    ASSERT_NE(P::currentSet(p), nullptr);
    EXPECT_EQ(P::currentSet(p)->phrases[0].notes.size(), tune.notes.size());
}

// An empty notes text is ignored: phrase, revision and the settled status all stay as they were.
TEST(ProcessorStates, EmptyNotesChangeNothing) {
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    const int32_t revision = P::revision(p);
    p.setState("notes", "");
    EXPECT_EQ(P::phrase(p), tuneInC());
    EXPECT_EQ(P::revision(p), revision);
    EXPECT_EQ(P::status(p), kStatusProposalsReady);
}

// Every refused state keeps phrase, locks and revision and reports its text with status 6.
TEST(ProcessorStates, FailuresKeepPhraseAndLocks) {
    // One refused state: the key, the value, and the exact message it must leave on the status
    // line.
    struct Row {
        const char* key;
        std::string value;
        std::string message;
    };
    // The notes rows cover a bad header, a bad note line and a 2,000,001-character text refused
    // for its size. The locks rows show that "2 9000" is refused as a whole even though it begins
    // with a valid 2. They also show that 8192 alone is refused.
    const Row rows[] = {
        {"notes", "120 4 3 0", "Estado MIDI no valido."},
        {"notes", "120 4 4 2\n0 1 60 100 0 0 0\n", "Nota de estado no valida."},
        {"notes", std::string(2000001, ' '), "Estado demasiado grande."},
        {"locks", "2 9000", "Bloqueos no validos."},
        {"locks", "8192", "Bloqueos no validos."},
        {"action", "lock:", conversionError("")},
        {"action", "lock:x", conversionError("x")},
        {"action", "lock:99999999999", "stoull"}, // reads, but does not fit 32 bits
    };
    // Each row gets a fresh processor with a restored phrase and locks {1, 3}, settled to idle, so
    // the refused state is the only change measured.
    for (const Row& r : rows) {
        AssistantProcessor p;
        restorePhrase(p, tuneInC());
        p.setState("locks", "1 3");
        ASSERT_TRUE(eventually([&] { return idle(p); }));
        const int32_t revision = P::revision(p);
        // The refusal is synchronous: status and message are checked right after setState, with no
        // waiting.
        p.setState(r.key, r.value.c_str());
        // substr keeps the failure output short for the 2,000,001-space row.
        EXPECT_EQ(P::status(p), kStatusFailed) << r.key << " " << r.value.substr(0, 40);
        EXPECT_EQ(P::message(p), r.message) << r.key << " " << r.value.substr(0, 40);
        EXPECT_EQ(P::phrase(p), tuneInC());
        EXPECT_EQ(P::locks(p), (std::set<uint32_t>{1, 3}));
        EXPECT_EQ(P::revision(p), revision);
        // A refused state queues no job.
        EXPECT_FALSE(P::anyRequest(p));
    }
}

// Each row is a locks text and the set it must become. A word ends the reading, so "4 word 7"
// gives {4}. Duplicates merge and sort, a trailing space is accepted, and "" clears the set.
TEST(ProcessorStates, LocksReplaceTheSetAndAskForARestore) {
    struct Row {
        const char* value;
        std::set<uint32_t> locks;
    };
    const Row rows[] = {
        {"", {}}, {"4 word 7", {4}}, {"5 5 2", {2, 5}}, {"0 1 2 3 4 5 6 7 ", {0, 1, 2, 3, 4, 5, 6, 7}}};
    for (const Row& r : rows) {
        AssistantProcessor p;
        restorePhrase(p, tuneInC());
        // Starting from {6}, which is in no expected set, shows that a locks state replaces the
        // set instead of adding to it.
        p.setState("locks", "6");
        ASSERT_TRUE(eventually([&] { return idle(p); }));
        p.setParameterValue(kPlay, 1.0f);
        const int32_t revision = P::revision(p);
        JobLog log(p);
        // Holding the restore job lets the test see the set marked dirty before the rebuild clears
        // it.
        log.holdNextJob();
        p.setState("locks", r.value);
        EXPECT_EQ(P::locks(p), r.locks) << r.value;
        // Every locks state moves the revision by exactly one, even an empty one.
        EXPECT_EQ(P::revision(p), revision + 1);
        EXPECT_TRUE(P::dirty(p));
        // Unlike the lock actions further down, a locks state leaves the preview playing.
        EXPECT_EQ(p.getParameterValue(kPlay), 1.0f);
        ASSERT_TRUE(log.waitHeld());
        log.release();
        ASSERT_TRUE(log.waitEnded(1));
        EXPECT_EQ(log.started(), std::vector<JobKind>{JobKind::Restore});
        EXPECT_FALSE(P::dirty(p)); // the restore rebuilt the proposals with these locks
    }
}

TEST(ProcessorStates, SourceStoresThePathAndAsksForAnImport) {
    AssistantProcessor p;
    JobLog log(p);
    // A job held at its start keeps the worker away from its timed wake-up, which puts the
    // "working" of a source that asks for nothing back to the status at rest.
    log.holdNextJob();
    // With no phrase this generation will fail, but it is held first so the worker is busy while
    // the empty source arrives.
    p.setState("generate", "");
    ASSERT_TRUE(log.waitHeld());
    p.setParameterValue(kPlay, 1.0f);
    p.setState("source", "");
    // "Working" is reported at once, even though an empty path asks for no import.
    EXPECT_EQ(P::status(p), kStatusWorking);
    EXPECT_EQ(P::revision(p), 1);
    // A source state stops the preview and moves the revision, even with an empty path.
    EXPECT_EQ(p.getParameterValue(kPlay), 0.0f);
    EXPECT_FALSE(P::anyRequest(p)); // an empty path imports nothing
    log.release();
    ASSERT_TRUE(log.waitEnded(1)); // the generation, with no phrase to work on

    // The expected message is taken from the reader itself on a file that does not exist, so the
    // check does not depend on its wording.
    const std::string missing = tempPath("missing.mid");
    std::string readerError;
    try {
        readMidiFileBytes(missing);
    } catch (const UserError& e) {
        readerError = e.what();
    }
    // Guards against the read succeeding, which would leave nothing to compare.
    ASSERT_FALSE(readerError.empty());
    p.setState("source", missing.c_str());
    // The path is stored as soon as the state is set, before the import job runs.
    EXPECT_EQ(p.getState("source"), missing);
    ASSERT_TRUE(log.waitEnded(2));
    EXPECT_EQ(log.started(), (std::vector<JobKind>{JobKind::Generate, JobKind::Import}));
    EXPECT_EQ(P::status(p), kStatusFailed);
    EXPECT_EQ(P::message(p), readerError);
}

// Generating stops the preview and leaves the revision alone. With no phrase, the job fails with
// its own message.
TEST(ProcessorStates, GenerateAsksForAGenerationAndStopsThePreview) {
    AssistantProcessor p;
    p.setParameterValue(kPlay, 1.0f);
    p.setState("generate", "");
    EXPECT_EQ(p.getParameterValue(kPlay), 0.0f);
    EXPECT_EQ(P::revision(p), 0);
    ASSERT_TRUE(eventually([&] { return P::status(p) == kStatusFailed; }));
    EXPECT_EQ(P::message(p), "Importa o graba notas antes de generar.");
}

// An export value is a mode digit, a bar and a non-empty path. Only the first bar separates them,
// so "0||x" exports to "|x". Mode 3, a missing bar, a non-digit mode and an empty path or value
// are all refused.
TEST(ProcessorStates, ExportCommandsNeedModeBarAndPath) {
    struct Row {
        const char* value;
        bool accepted;
        int32_t mode;
        const char* path;
    };
    const Row rows[] = {
        {"0|", false, 0, ""},        {"3|out.mid", false, 0, ""}, {"0/out.mid", false, 0, ""},
        {"a|out.mid", false, 0, ""}, {"", false, 0, ""},          {"2|chords.mid", true, 2, "chords.mid"},
        {"1|a", true, 1, "a"},       {"0||x", true, 0, "|x"},
    };
    for (const Row& r : rows) {
        AssistantProcessor p;
        JobLog log(p);
        log.holdNextJob(); // keep the export request visible
        p.setState("export", r.value);
        // A refused export changes neither status nor queue. The held job is released anyway, so
        // the log is not left waiting.
        if (!r.accepted) {
            EXPECT_EQ(P::status(p), kStatusNothingDone) << r.value;
            EXPECT_FALSE(P::anyRequest(p)) << r.value;
            log.release();
            continue;
        }
        EXPECT_EQ(P::status(p), kStatusExporting) << r.value;
        EXPECT_EQ(P::exportMode(p), r.mode) << r.value;
        EXPECT_EQ(P::exportPath(p), r.path) << r.value;
        ASSERT_TRUE(log.waitHeld());
        log.release();
        // The accepted export still fails on the worker, because a fresh processor has no
        // proposals to write.
        ASSERT_TRUE(log.waitEnded(1));
        EXPECT_EQ(P::message(p), "Genera de nuevo antes de exportar la propuesta."); // no proposals yet
    }
}

// "start" sets a rewind to 0 and stops the preview without moving the revision. The only host
// update it queues is the bit for kPlay.
TEST(ProcessorActions, StartRewindsAndStopsThePreview) {
    AssistantProcessor p;
    p.setParameterValue(kPlay, 1.0f);
    p.setState("action", "start");
    EXPECT_EQ(P::rewindRequest(p), 0.0f);
    EXPECT_EQ(p.getParameterValue(kPlay), 0.0f);
    EXPECT_EQ(p.takePendingHostUpdates(), uint64_t{1} << kPlay);
    EXPECT_EQ(P::revision(p), 0);
}

// "lock:N" toggles note N only when N is below the note count, so "lock:3" on three notes does
// nothing and "lock:1" removes 1. The number reads like stoull: a leading space and '+' are
// accepted and trailing junk is ignored. "unlock" clears the set. "lockall" takes every note
// index, and on an empty phrase it still counts as a change while keeping {1}. Command names must
// match exactly.
TEST(ProcessorActions, LockingByNoteNumber) {
    struct Row {
        std::initializer_list<NoteRow> notes;
        const char* action;
        std::set<uint32_t> locks; // starting from {1}
        bool changed;
    };
    const Row rows[] = {
        {{{0, 1, C4}, {1, 1, D4}, {2, 1, E4}}, "lock:3", {1}, false},
        {{{0, 1, C4}, {1, 1, D4}, {2, 1, E4}, {3, 1, F4}}, "lock:3", {1, 3}, true},
        {{{0, 1, C4}, {1, 1, D4}}, "lock:1", {}, true},
        {{{0, 1, C4}, {1, 1, D4}}, "lock: +0", {0, 1}, true},
        {{{0, 1, C4}, {1, 1, D4}}, "lock:0junk", {0, 1}, true},
        {{{0, 1, C4}, {1, 1, D4}}, "lock:-1", {1}, false}, // 2^64 - 1 is beyond 32 bits: refused
        {{{0, 1, C4}, {1, 1, D4}}, "unlock", {}, true},
        {{{0, 1, C4}, {1, 1, D4}, {2, 1, E4}}, "lockall", {0, 1, 2}, true},
        {{}, "lockall", {1}, true},
        {{{0, 1, C4}, {1, 1, D4}}, "lock", {1}, false},
        {{{0, 1, C4}, {1, 1, D4}}, "Unlock", {1}, false},
        {{{0, 1, C4}, {1, 1, D4}}, "start ", {1}, false},
    };
    for (const Row& r : rows) {
        AssistantProcessor p;
        const Phrase phrase = phraseOf(r.notes);
        // The empty row skips the restore, so the starting lock {1} refers to no note.
        if (!phrase.notes.empty()) restorePhrase(p, phrase);
        p.setState("locks", "1");
        ASSERT_TRUE(eventually([&] { return idle(p); }));
        p.setParameterValue(kPlay, 1.0f);
        const int32_t revision = P::revision(p);
        p.setState("action", r.action);
        EXPECT_EQ(P::locks(p), r.locks) << r.action;
        EXPECT_EQ(P::revision(p), revision + (r.changed ? 1 : 0)) << r.action;
        // Every accepted lock change stops the preview; a refused one leaves it playing.
        EXPECT_EQ(p.getParameterValue(kPlay), r.changed ? 0.0f : 1.0f) << r.action;
    }
}

// The info text is space-separated fields ending with the status message. The message is empty on
// a fresh processor, which leaves a trailing space, and the tempo shows as 90.5 once set.
TEST(ProcessorTexts, InfoTextDescribesTheProcessor) {
    AssistantProcessor p;
    EXPECT_EQ(p.infoText(), "0 1 0 0 0 1 100 0 0 ");
    restorePhrase(p, tuneInC());
    p.setParameterValue(kTempo, 90.5f);
    p.setParameterValue(kPlay, 1.0f);
    EXPECT_EQ(p.infoText(), "3 0 8 0 0 1 90.5 0 1 Proyecto recuperado. Revisa tonalidad y propuesta.");
}

// A fresh view text has only the header, an empty LOCKS line and VIEW. After a restore it must
// equal buildViewText for the sorted locks and the variant chosen by kVariation, for each of the
// four variants.
TEST(ProcessorTexts, ViewTextCarriesTheSelectedVariant) {
    AssistantProcessor p;
    EXPECT_EQ(p.viewText(), "100 4 4 0\nLOCKS 0 \nVIEW\n");
    const Phrase tune = tuneInC();
    // The locks are set before the restore, and the expected text still carries {0, 2}, so
    // restorePhrase keeps them.
    p.setState("locks", "2 0");
    restorePhrase(p, tune);
    const ProposalSet* set = P::currentSet(p);
    ASSERT_NE(set, nullptr);
    for (int variation = 0; variation < 4; ++variation) {
        p.setParameterValue(kVariation, static_cast<float>(variation));
        EXPECT_EQ(p.viewText(),
                  buildViewText(tune, {0, 2}, &set->phrases[static_cast<std::size_t>(variation)]));
    }
}

} // namespace
} // namespace brinmoor
