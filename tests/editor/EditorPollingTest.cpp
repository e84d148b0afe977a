// SPDX-License-Identifier: ISC
// How the window follows the processor: polling its texts every third idle tick, the framework's
// parameter and program notifications, and the file dialogs' results.

#include "EditorController.h"
#include "EditorTexts.h"
#include "Music.h"
#include "RecordingLink.h"
#include "StateTexts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Fixes tempo at 100 and scale at 1, so each test writes only the status, the dirty flag and the
// message that matter to it. Every other field keeps InfoFields' own default.
InfoFields infoWith(int32_t status, int32_t dirty, const char* message) {
    InfoFields f;
    f.status = status;
    f.dirty = dirty;
    f.tempo = 100;
    f.scale = 1;
    f.message = message;
    return f;
}

// Members are built in the order they are declared, so link exists before editor is constructed on
// it. state is read after each action to see what the controller shows now.
class EditorPolling : public ::testing::Test {
  protected:
    RecordingLink link;
    EditorController editor{link};
    const EditorState& state = editor.state();
};

// Polling starts only on the third tick, so each expected count is the tick number divided by
// three in whole numbers. After tick 8 that gives 8 / 3 = 2. The info and view texts are always
// fetched on the same tick.
TEST_F(EditorPolling, TheProcessorIsAskedOnEveryThirdIdleTick) {
    link.info = buildInfoText(infoWith(0, 1, ""));
    // Reads land on ticks 3, 6 and 9.
    const int expectedReads[] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (int tick = 0; tick < 9; ++tick) {
        editor.idle();
        EXPECT_EQ(link.infoReads, expectedReads[tick]) << "after tick " << tick + 1;
        EXPECT_EQ(link.viewReads, expectedReads[tick]) << "after tick " << tick + 1;
    }
}

// Two ticks stay short of the first poll. The window therefore still shows what it was constructed
// with: pending changes set and no source notes.
TEST_F(EditorPolling, BeforeTheFirstPollTheWindowShowsItsInitialState) {
    editor.idle();
    editor.idle();
    EXPECT_EQ(state.statusMessage, "Importa .mid o graba tu teclado MIDI. No importa WAV.");
    EXPECT_TRUE(state.pendingChanges);
    EXPECT_TRUE(state.sourceView.notes.empty());
}

TEST_F(EditorPolling, AnInfoTextFillsStatusPendingAndTheShownParameters) {
    // A dirty flag of 0 is expected to clear pendingChanges, which a fresh window starts with set.
    InfoFields f = infoWith(1, 0, "Tonalidad sugerida: revisala. ");
    f.noteCount = 3;
    f.position = 37;
    f.key = 7;
    f.scale = 0;
    f.tempo = 92.5f;
    f.record = 0;
    f.play = 1;
    link.info = buildInfoText(f);
    pollOnce(editor);
    EXPECT_FALSE(state.pendingChanges);
    EXPECT_EQ(state.param(kPosition), 37.0f);
    EXPECT_EQ(state.param(kKey), 7.0f);
    EXPECT_EQ(state.param(kScale), 0.0f);
    EXPECT_EQ(state.param(kTempo), 92.5f);
    EXPECT_EQ(state.param(kRecord), 0.0f);
    EXPECT_EQ(state.param(kPlay), 1.0f);
    // The shown message has one leading space more than the message built into the info text.
    EXPECT_EQ(state.statusMessage, " Tonalidad sugerida: revisala. ");
    EXPECT_GT(link.repaints, 0);
}

TEST_F(EditorPolling, UnchangedTextsAreNeitherReadAgainNorRepainted) {
    // Locks {1} on a two-note phrase give exactly one locked id after the first poll.
    link.info = buildInfoText(infoWith(3, 0, "Propuestas listas."));
    serveView(link, phraseOf({{0, 1, C4}, {1, 1, E4}}), {1});
    pollOnce(editor);
    ASSERT_EQ(state.lockedNoteIds.size(), 1u);
    link.forget();

    // Local changes in between are not overwritten by texts that did not change.
    editor.press(MouseButton::Left, 400, 126); // key: pending again
    // Clears the repaint that the press itself caused, so only the polls are counted.
    link.forget();
    pollOnce(editor);
    pollOnce(editor);
    EXPECT_EQ(link.repaints, 0);
    EXPECT_TRUE(state.pendingChanges) << "the same info text is not applied again";
    // Three polls in all give three fetches: the text is still fetched each time and only applying
    // it is skipped. forget() leaves this count running.
    EXPECT_EQ(link.infoReads, 3);
}

TEST_F(EditorPolling, TheNextChangedInfoSetsPendingToTheProcessorsFlag) {
    link.info = buildInfoText(infoWith(3, 0, "Propuestas listas."));
    pollOnce(editor);
    // The press sets pending locally. The next changed info text must overrule it.
    editor.press(MouseButton::Left, 700, 126); // chords on: pending locally
    ASSERT_TRUE(state.pendingChanges);
    // A trailing space is the only difference from the last text, and that is enough to make the
    // text count as changed and be applied.
    link.info = buildInfoText(infoWith(3, 0, "Propuestas listas. "));
    pollOnce(editor);
    EXPECT_FALSE(state.pendingChanges);
}

TEST_F(EditorPolling, AViewTextReplacesBothPhrasesAndTheLocks) {
    const Phrase source = phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 2, G4}});
    Phrase variant = phraseOf({{0, 1, D4}, {1, 1, F4}, {2, 2, A4}});
    variant.notes[2].isChord = 1;
    // Notes 0 and 2 are locked and a variant is served, so a single poll must fill the source
    // view, the result view and the lock set together.
    serveView(link, source, {0, 2}, &variant);
    pollOnce(editor);
    EXPECT_EQ(state.sourceView, source);
    EXPECT_EQ(state.resultView, variant);
    EXPECT_EQ(state.lockedNoteIds, (std::set<uint32_t>{0, 2}));

    // Without a generated set the result view empties.
    serveView(link, source, {});
    // The source is the same as before, yet the locks are served empty. They are expected to empty
    // as well, rather than keep {0, 2}.
    pollOnce(editor);
    EXPECT_TRUE(state.resultView.notes.empty());
    EXPECT_TRUE(state.lockedNoteIds.empty());
    EXPECT_EQ(state.sourceView, source);
}

TEST_F(EditorPolling, AnUnreadableViewSaysSoAndIsNotReadAgain) {
    const Phrase source = phraseOf({{0, 1, C4}});
    serveView(link, source, {0});
    pollOnce(editor);

    // The variant section is cut short: source and locks are applied, the rest fails.
    link.view =
        buildViewText(phraseOf({{0, 1, C4}, {2, 1, G4}}), {1}, nullptr) + "100 4 4 2\n0 1 60 100 0 0 0\n";
    // The text is fetched whole. Sections read before the failure take effect, which gives two
    // source notes and lock {1}.
    pollOnce(editor);
    EXPECT_EQ(state.statusMessage, "No se pudo leer la vista de notas.");
    EXPECT_EQ(state.sourceView.notes.size(), 2u);
    EXPECT_EQ(state.lockedNoteIds, (std::set<uint32_t>{1}));

    // Clears repaints, so the next poll shows whether the unchanged failing text caused any work.
    link.forget();
    pollOnce(editor);
    EXPECT_EQ(link.repaints, 0) << "the same failing text is not read again";

    // The next changed info text replaces the message.
    link.info = buildInfoText(infoWith(1, 1, "Tonalidad sugerida: revisala. "));
    pollOnce(editor);
    EXPECT_EQ(state.statusMessage, " Tonalidad sugerida: revisala. ");
}

// A source section that fails to read must leave the source and the locks from the previous poll
// untouched, while the status reports the unreadable view.
TEST_F(EditorPolling, ABrokenSourceSectionChangesNothingElse) {
    const Phrase source = phraseOf({{0, 1, C4}});
    serveView(link, source, {0});
    pollOnce(editor);
    link.view = "100 4 4 1\n0 0 60 100 0 0 0\nLOCKS 0 \nVIEW\n";
    pollOnce(editor);
    EXPECT_EQ(state.statusMessage, "No se pudo leer la vista de notas.");
    EXPECT_EQ(state.sourceView, source);
    EXPECT_EQ(state.lockedNoteIds, (std::set<uint32_t>{0}));
}

TEST_F(EditorPolling, APartlyReadableInfoTextAppliesWhatItHolds) {
    // Tempo is set first so the test can see it survive the failed read.
    editor.parameterChanged(kTempo, 120);
    // Fields are read left to right: status 3, dirty 0, then 5, position 12.5 and key 4. The word
    // where the scale should stand stops the read, so the scale, the tempo and the message are not
    // applied.
    link.info = "3 0 5 12.5 4 oops";
    pollOnce(editor);
    EXPECT_FALSE(state.pendingChanges);
    EXPECT_EQ(state.param(kPosition), 12.5f);
    EXPECT_EQ(state.param(kKey), 4.0f);
    EXPECT_EQ(state.param(kTempo), 120.0f) << "fields after the failure stay";
    // The message field is never reached, so the status keeps its initial text.
    EXPECT_EQ(state.statusMessage, kInitialStatusMessage);
}

TEST_F(EditorPolling, WithoutAProcessorNothingIsAsked) {
    link.processorPresent = false;
    link.info = buildInfoText(infoWith(3, 0, "x"));
    // Six ticks cover two poll periods, and still no text is fetched.
    for (int i = 0; i < 6; ++i)
        editor.idle();
    EXPECT_EQ(link.infoReads, 0);
    EXPECT_EQ(state.statusMessage, kInitialStatusMessage);
    editor.parameterChanged(kQuantize, 20);
    EXPECT_EQ(state.param(kQuantize), 20.0f) << "parameters still arrive";
}

// Each notification that is stored repaints once, as the counts 1 and then 2 show.
TEST_F(EditorPolling, ParameterNotificationsShowAtOnce) {
    editor.parameterChanged(kPosition, 37);
    EXPECT_EQ(state.param(kPosition), 37.0f);
    EXPECT_EQ(link.repaints, 1);
    editor.parameterChanged(kOutPeak, -6);
    EXPECT_EQ(state.param(kOutPeak), -6.0f);
    // Index 22 is past the last parameter: it changes no value and adds no repaint.
    editor.parameterChanged(22, 5);
    EXPECT_EQ(link.repaints, 2) << "an index past the last parameter is ignored";
    EXPECT_TRUE(link.parameters.empty()) << "notifications are never sent back";
}

// A host may deliver any float. What cannot be shown is refused; what lies outside a parameter's
// range is shown at its nearest end, so no caption, lit button or playhead leaves its table.
TEST_F(EditorPolling, HostValuesThatCannotBeShownAreRefusedOrHeldInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each case gives the value that is set first, the value the host sends and the value expected
    // on screen. NaN and both infinities keep the earlier value. Finite values past a range end
    // are pulled to it: sound 1e30 becomes 2, variation -1e30 becomes 0, position 250 becomes 100,
    // tempo 1e9 becomes 240 and level -1000 becomes -36.
    const struct {
        int parameter;
        float before;
        float sent;
        float shown;
    } cases[] = {
        {kKey, 7, nan, 7},        {kScale, 2, -nan, 2},      {kVariation, 1, inf, 1},
        {kStyle, 2, -inf, 2},     {kSound, 1, 1e30f, 2},     {kVariation, 2, -1e30f, 0},
        {kPosition, 37, nan, 37}, {kPosition, 37, 250, 100}, {kOutPeak, -6, -inf, -6},
        {kTempo, 100, 1e9f, 240}, {kLevel, -12, -1000, -36},
    };
    for (const auto& c : cases) {
        // A fresh link and controller for each case keep one case's values from leaking into the
        // next.
        RecordingLink other;
        EditorController fresh(other);
        fresh.parameterChanged(static_cast<uint32_t>(c.parameter), c.before);
        fresh.parameterChanged(static_cast<uint32_t>(c.parameter), c.sent);
        EXPECT_EQ(fresh.state().param(c.parameter), c.shown)
            << "parameter " << c.parameter << " sent " << c.sent;
        // Every button row and the result title must still produce text, which shows that the
        // value kept stays inside the caption tables.
        for (ButtonRow row :
             {ButtonRow::Source, ButtonRow::Settings, ButtonRow::Variants, ButtonRow::Playback})
            EXPECT_FALSE(rowFaces(fresh.state(), row).empty());
        EXPECT_FALSE(resultViewTitle(fresh.state()).empty());
    }
}

TEST_F(EditorPolling, ANotANumberVariationLeavesTheLitVariantAlone) {
    editor.parameterChanged(kVariation, 2.0f);
    // NaN arrives after variant 2 was chosen. The four faces must then show variant 2 lit and no
    // other.
    editor.parameterChanged(kVariation, std::numeric_limits<float>::quiet_NaN());
    const std::vector<ButtonFace> faces = rowFaces(state, ButtonRow::Variants);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(faces[static_cast<std::size_t>(i)].active, i == 2) << "variant " << i;
}

TEST_F(EditorPolling, InfoTextValuesOutsideTheirRangesAreHeldInRange) {
    // Each value is pulled into its range field by field. Position 1e30 becomes 100, key -7
    // becomes 0, scale 99 becomes 3, tempo 1e20 becomes 240, and play -4 becomes 0.
    link.info = "3 0 5 1e30 -7 99 1e20 1 -4 ok";
    pollOnce(editor);
    EXPECT_EQ(state.param(kPosition), 100.0f);
    EXPECT_EQ(state.param(kKey), 0.0f);
    EXPECT_EQ(state.param(kScale), 3.0f);
    EXPECT_EQ(state.param(kTempo), 240.0f);
    EXPECT_EQ(state.param(kRecord), 1.0f);
    EXPECT_EQ(state.param(kPlay), 0.0f);
    // The key, pulled to 0, shows its caption on the third Source button.
    EXPECT_EQ(rowFaces(state, ButtonRow::Source)[2].caption, "Do");
}

TEST_F(EditorPolling, LoadingAProgramShowsItsStyle) {
    link.info = buildInfoText(infoWith(3, 0, ""));
    pollOnce(editor);
    // The poll had cleared pending with dirty 0. Loading program 2 sets the style to 2 and marks
    // the settings pending again.
    editor.programLoaded(2);
    EXPECT_EQ(state.param(kStyle), 2.0f);
    EXPECT_TRUE(state.pendingChanges);
    link.forget();
    // Program 7 lies outside the styles: it changes nothing and repaints nothing.
    editor.programLoaded(7);
    EXPECT_EQ(state.param(kStyle), 2.0f);
    EXPECT_EQ(link.repaints, 0);
}

TEST_F(EditorPolling, AChosenImportFileIsSentAsTheSource) {
    // This press opens the import dialog. The chosen path is then sent unchanged as the "source"
    // state, and the dialog purpose falls back to NoDialog.
    editor.press(MouseButton::Left, 100, 126);
    editor.fileSelected("/home/ana/ideas/tema uno.mid");
    EXPECT_EQ(link.states, (std::vector<SentState>{{"source", "/home/ana/ideas/tema uno.mid"}}));
    EXPECT_EQ(state.fileDialogPurpose, FileDialogPurpose::NoDialog);
}

TEST_F(EditorPolling, ExportPathsEndInDotMid) {
    // Each press on the export-mode button steps the mode, and a third press wraps it back to 0.
    // The export state is sent as the mode, a bar and the path. The path keeps a .mid or .midi
    // ending in any letter case and otherwise gets ".mid" appended. So ".mid.bak" and ".midix"
    // still gain ".mid", and non-ASCII bytes pass through untouched.
    const struct {
        int clicksOnMode;
        const char* chosen;
        const char* sent;
    } cases[] = {
        {1, "/tmp/melodia", "1|/tmp/melodia.mid"},
        {0, "/tmp/tema.mid", "0|/tmp/tema.mid"},
        // A MIDI extension in any letter case is kept, never doubled (OUT2.MID once became
        // OUT2.MID.mid).
        {2, "/tmp/TEMA.MID", "2|/tmp/TEMA.MID"},
        {0, "/home/ana/OUT2.MID", "0|/home/ana/OUT2.MID"},
        {0, "/tmp/Tema.Mid", "0|/tmp/Tema.Mid"},
        {3, "/tmp/x.midi", "0|/tmp/x.midi"},
        {1, "/tmp/X.MIDI", "1|/tmp/X.MIDI"},
        {0, "a.m", "0|a.m.mid"},
        {0, ".mi", "0|.mi.mid"},
        {0, ".mid", "0|.mid"},
        {0, "/tmp/tema.mid.bak", "0|/tmp/tema.mid.bak.mid"},
        {0, "/tmp/tema.midix", "0|/tmp/tema.midix.mid"},
        {0, "/tmp/ca\xc3\xb1\xc3\xb3n \xf0\x9f\x8e\xb9", "0|/tmp/ca\xc3\xb1\xc3\xb3n \xf0\x9f\x8e\xb9.mid"},
    };
    for (const auto& c : cases) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        for (int i = 0; i < c.clicksOnMode; ++i)
            fresh.press(MouseButton::Left, 500, 676);
        fresh.press(MouseButton::Left, 700, 676);
        // Drops the record of the dialog opening, so only the export state is compared.
        recorder.forget();
        fresh.fileSelected(c.chosen);
        EXPECT_EQ(recorder.states, (std::vector<SentState>{{"export", c.sent}})) << c.chosen;
        EXPECT_EQ(fresh.state().fileDialogPurpose, FileDialogPurpose::NoDialog);
    }
}

TEST_F(EditorPolling, CancelledDialogsSendNothing) {
    for (float x : {100.0f, 700.0f}) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        // x 100 pairs with y 126 for the import button, and x 700 pairs with y 676 for the export
        // button.
        fresh.press(MouseButton::Left, x, x < 300 ? 126.0f : 676.0f);
        const FileDialogPurpose opened = fresh.state().fileDialogPurpose;
        recorder.forget();
        // A null path is how a cancelled dialog reports back.
        fresh.fileSelected(nullptr);
        EXPECT_TRUE(recorder.states.empty());
        EXPECT_EQ(fresh.state().fileDialogPurpose, opened) << "the purpose stays until the next opening";
    }
}

TEST_F(EditorPolling, AFileArrivingWithoutADialogSendsNothing) {
    // No dialog is open, so the purpose is NoDialog and the path is dropped.
    editor.fileSelected("/tmp/stray.mid");
    EXPECT_TRUE(link.states.empty());
}

} // namespace

namespace {

// The window skips reading note sections it has already read; whatever the order of texts, what
// it shows must equal what the reader gives when every changed text is read whole.
TEST(EditorViewReading, SkippingUnchangedSectionsShowsWhatAWholeReadShows) {
    const Phrase melody = phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 2, G4}});
    const Phrase answer = phraseOf({{0, 2, D4}, {2, 2, F4}});
    Phrase withChord = phraseOf({{0, 1, C4}, {0, 1, E4}, {0, 1, G4}});
    withChord.notes[2].isChord = 1;
    // A notes text that fails to read. It is used below both as a cut-short variant and as a
    // broken source.
    const std::string brokenNotes = "100 4 4 2\n0 1 60 100 0 0 0\n";
    auto view = [](const Phrase& source, const std::set<uint32_t>& locks, const Phrase* variant) {
        return buildViewText(source, locks, variant);
    };
    const std::vector<std::vector<std::string>> sequences = {
        // locks change over a fixed phrase and variant
        {view(melody, {}, &answer), view(melody, {1}, &answer), view(melody, {1, 2}, &answer)},
        // generation: the variant changes, then the selected variant changes back
        {view(melody, {0}, nullptr), view(melody, {0}, &answer), view(melody, {0}, &withChord),
         view(melody, {0}, &answer)},
        // a new import replaces the source and drops the set
        {view(melody, {2}, &answer), view(answer, {}, nullptr), view(answer, {}, &melody)},
        // the variant fails to read, then the same source comes with a good variant
        {view(melody, {0}, &answer), view(melody, {1}, nullptr) + brokenNotes, view(melody, {1}, &withChord)},
        // the source fails to read while the variant stays, then reads again
        {view(melody, {0}, &answer), brokenNotes + "LOCKS 1 2 \nVIEW\n" + formatNotesText(answer),
         view(melody, {2}, &answer), view(melody, {2}, &answer) + " "},
        // texts without their markers are ignored in between
        {view(melody, {}, &answer), "100 4 4 0\n", "VIEW", view(answer, {0}, &answer),
         view(answer, {1}, &answer)},
        // the markers in the wrong order
        {view(melody, {}, &answer), "100 4 4 0\n\nVIEW\nLOCKS 0 ", view(melody, {}, &answer)},
    };
    // Each sequence gets a fresh editor. whole is refilled by parseViewText from every text as
    // served, so it is the reference the window must match even when it skips sections.
    for (std::size_t k = 0; k < sequences.size(); ++k) {
        RecordingLink link;
        EditorController editor(link);
        ViewCopies whole;
        // No info text changes in this test. Once any text fails, the status keeps the
        // unreadable-view message for the rest of the sequence.
        std::string status = kInitialStatusMessage;
        for (std::size_t i = 0; i < sequences[k].size(); ++i) {
            link.view = sequences[k][i];
            pollOnce(editor);
            // The reference reader runs on every text, including those the window skipped as
            // unchanged.
            if (parseViewText(link.view, whole) == ViewReadResult::Failed) status = kUnreadableViewText;
            const EditorState& s = editor.state();
            EXPECT_EQ(s.sourceView, whole.sourceView) << "sequence " << k << ", text " << i;
            EXPECT_EQ(s.lockedNoteIds, whole.lockedNoteIds) << "sequence " << k << ", text " << i;
            EXPECT_EQ(s.resultView, whole.resultView) << "sequence " << k << ", text " << i;
            EXPECT_EQ(s.statusMessage, status) << "sequence " << k << ", text " << i;
        }
    }
}

} // namespace

namespace {

// Key, scale and tempo the processor set itself and its host missed reach the host from the editor
// with the next poll, each inside its own gesture, as a knob turn; nothing else is sent and the
// editor's own pending mark is the processor's, not a knob's.
TEST_F(EditorPolling, ValuesTheHostMissedAreHandedOverAsKnobTurns) {
    InfoFields f = infoWith(1, 0, "Tonalidad sugerida: revisala. ");
    f.key = 4;
    f.scale = 0;
    f.tempo = 96;
    link.info = buildInfoText(f);
    // One bit per parameter index marks a value the host missed. Key, scale and tempo are indices
    // 0, 1 and 10, as the log below shows.
    link.missedUpdates = (uint64_t{1} << kKey) | (uint64_t{1} << kScale) | (uint64_t{1} << kTempo);
    link.processorValues = {{kKey, 4.0f}, {kScale, 0.0f}, {kTempo, 96.0f}};
    pollOnce(editor);
    // Each missed value gets its own begin, set and end, in rising index order.
    EXPECT_EQ(link.log, (std::vector<std::string>{"begin 0", "set 0", "end 0", "begin 1", "set 1", "end 1",
                                                  "begin 10", "set 10", "end 10"}));
    EXPECT_EQ(link.parameters, (std::vector<SentParameter>{{kKey, 4.0f}, {kScale, 0.0f}, {kTempo, 96.0f}}));
    // The pending mark comes from the info text's dirty flag of 0, not from these knob turns.
    EXPECT_FALSE(state.pendingChanges);
    EXPECT_EQ(state.param(kTempo), 96.0f);

    link.forget();
    pollOnce(editor);
    EXPECT_TRUE(link.log.empty()); // once only
}

TEST_F(EditorPolling, AValueTheMusicianSetsOutranksOneTheHostMissed) {
    link.missedUpdates = (uint64_t{1} << kKey) | (uint64_t{1} << kTempo);
    link.processorValues = {{kKey, 4.0f}, {kTempo, 96.0f}};
    // The musician's key is set before the poll. Only the missed tempo is then handed over, and
    // the key stays 7.
    editor.setParameterFromEditor(kKey, 7.0f);
    link.forget();
    pollOnce(editor);
    EXPECT_EQ(link.parameters, (std::vector<SentParameter>{{kTempo, 96.0f}}));
    EXPECT_EQ(state.param(kKey), 7.0f);
}

TEST_F(EditorPolling, NothingMissedNothingSent) {
    // With no missed bits and no info text, the poll sends no parameter and opens no gesture.
    pollOnce(editor);
    EXPECT_TRUE(link.parameters.empty());
    EXPECT_TRUE(link.gestures.empty());
}

} // namespace
