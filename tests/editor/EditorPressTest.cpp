// SPDX-License-Identifier: ISC
// Presses on the window: which parameter changes or command each position sends.

#include "EditorController.h"
#include "Music.h"
#include "ParameterTable.h"
#include "RecordingLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Each test drives presses through editor and reads what link recorded and what state shows.
class EditorPress : public ::testing::Test {
  protected:
    RecordingLink link;
    EditorController editor{link};
    const EditorState& state = editor.state();
};

// A click that changes one parameter: sent once, inside its own edit gesture, and kept.
struct ParameterClick {
    const char* control;
    float x;
    float y;
    // Index of the parameter the click should change.
    int parameter;
    // Set first through a host notification, which sends nothing back, so the recorder holds only
    // the click.
    float before;
    // Value the click must send and show. Stepping past the end wraps: key 11, scale 3 and seed
    // 9999 all go to 0.
    float after;
};

TEST_F(EditorPress, ButtonsChangeTheirParameterInsideAnEditGesture) {
    // Some presses land in the gaps beside a button and still reach it. Record is at x 185, left
    // of its button at 190. Variant 0 is at x 20, left of the first variant at 35.
    const ParameterClick clicks[] = {
        {"record, on the button", 250, 126, kRecord, 0, 1},
        {"record, in the gap left of it", 185, 126, kRecord, 0, 1},
        {"record, back off", 300, 110, kRecord, 1, 0},
        {"key steps up", 400, 126, kKey, 0, 1},
        {"key wraps", 400, 142, kKey, 11, 0},
        {"scale steps up", 500, 126, kScale, 1, 2},
        {"scale wraps", 640, 126, kScale, 3, 0},
        {"chords on", 700, 126, kChords, 0, 1},
        {"style steps up", 100, 316, kStyle, 0, 1},
        {"style wraps", 100, 316, kStyle, 3, 0},
        {"sound steps up", 400, 316, kSound, 0, 1},
        {"sound wraps", 560, 316, kSound, 2, 0},
        {"another variant", 600, 316, kSeed, 1, 2},
        {"seed wraps", 700, 316, kSeed, 9999, 0},
        {"variant 0 left of the first button", 20, 626, kVariation, 2, 0},
        {"variant 1", 300, 626, kVariation, 0, 1},
        {"variant 3 in the last button", 1050, 626, kVariation, 0, 3},
        {"listen", 100, 676, kPlay, 0, 1},
        {"pause", 100, 676, kPlay, 1, 0},
        {"loop off", 350, 676, kLoop, 1, 0},
        {"mute", 1000, 676, kBypass, 0, 1},
    };
    for (const ParameterClick& c : clicks) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        fresh.parameterChanged(static_cast<uint32_t>(c.parameter), c.before);
        EXPECT_TRUE(fresh.press(MouseButton::Left, c.x, c.y)) << c.control;
        const auto index = static_cast<uint32_t>(c.parameter);
        // Exactly one begin, set and end for the same index, in that order.
        EXPECT_EQ(recorder.log,
                  (std::vector<std::string>{"begin " + std::to_string(index), "set " + std::to_string(index),
                                            "end " + std::to_string(index)}))
            << c.control;
        ASSERT_EQ(recorder.parameters.size(), 1u) << c.control;
        EXPECT_EQ(recorder.parameters[0].value, c.after) << c.control;
        EXPECT_EQ(fresh.state().param(c.parameter), c.after) << c.control;
        EXPECT_GT(recorder.repaints, 0) << c.control;
    }
}

// Beside a design drawn at one scale (a window of other proportions) lie margins with no control:
// a press there, level with a row of buttons, is no press on the row's end buttons.
TEST_F(EditorPress, APressInTheMarginsBesideTheDesignDoesNothing) {
    // Points just past the left, right, top and bottom of the design must return false and record
    // nothing.
    const struct { float x, y; } presses[] = {{-5, 126}, {1085, 126}, {-0.5f, 676}, {540, -3}, {540, 790}};
    for (const auto& p : presses) {
        EXPECT_FALSE(editor.press(MouseButton::Left, p.x, p.y)) << p.x << "," << p.y;
        EXPECT_TRUE(link.log.empty());
        EXPECT_TRUE(link.dialogs.empty());
    }
}

// Key, chords, style and seed mark the settings pending. Sound, variant, listen, loop and mute do
// not.
TEST_F(EditorPress, OnlyGenerationSettingsMarkThemPending) {
    const struct {
        float x, y;
        bool pending;
    } clicks[] = {
        {400, 126, true},  // key
        {700, 126, true},  // chords
        {100, 316, true},  // style
        {600, 316, true},  // seed
        {400, 316, false}, // sound
        {300, 626, false}, // variant
        {100, 676, false}, // listen
        {350, 676, false}, // loop
        {1000, 676, false} // mute
    };
    for (const auto& c : clicks) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        // An info text with dirty 0 clears pending first, so any pending mark afterwards comes
        // from the press alone.
        recorder.info = "3 0 0 0 0 1 100 0 0 ";
        pollOnce(fresh); // the processor says nothing is pending
        ASSERT_FALSE(fresh.state().pendingChanges);
        fresh.press(MouseButton::Left, c.x, c.y);
        EXPECT_EQ(fresh.state().pendingChanges, c.pending) << c.x << "," << c.y;
    }
}

TEST_F(EditorPress, CommandsTravelAsStates) {
    const struct {
        const char* control;
        float x, y;
        std::vector<SentState> states;
        std::vector<SentParameter> parameters;
    } clicks[] = {
        {"generate", 900, 126, {{"generate", "1"}}, {{kPlay, 0}}},
        {"generate from the gap", 830, 126, {{"generate", "1"}}, {{kPlay, 0}}},
        {"back to the start", 240, 676, {{"action", "start"}}, {}},
        {"unlock everything", 1000, 316, {{"action", "unlock"}}, {}},
    };
    for (const auto& c : clicks) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        EXPECT_TRUE(fresh.press(MouseButton::Left, c.x, c.y)) << c.control;
        EXPECT_EQ(recorder.states, c.states) << c.control;
        EXPECT_EQ(recorder.parameters, c.parameters) << c.control;
    }
}

TEST_F(EditorPress, GenerateStopsAnAuditionFirstSendingTheCommand) {
    editor.parameterChanged(kPlay, 1);
    editor.press(MouseButton::Left, 900, 126);
    // The generate state is sent before play (index 14) is set to 0 in its own gesture.
    EXPECT_EQ(link.log, (std::vector<std::string>{"state generate", "begin 14", "set 14", "end 14"}));
    EXPECT_EQ(state.param(kPlay), 0.0f);
}

TEST_F(EditorPress, UnlockingEverythingEmptiesTheShownLocks) {
    showPhrase(editor, link, phraseOf({{0, 1, C4}, {1, 1, D4}}), {0, 1});
    ASSERT_EQ(state.lockedNoteIds.size(), 2u);
    // Unlocking everything empties the shown locks at once and marks the settings pending.
    editor.press(MouseButton::Left, 900, 300);
    EXPECT_TRUE(state.lockedNoteIds.empty());
    EXPECT_TRUE(state.pendingChanges);
}

TEST_F(EditorPress, FileButtonsOpenTheirDialog) {
    EXPECT_TRUE(editor.press(MouseButton::Left, 50, 126));
    EXPECT_EQ(state.fileDialogPurpose, FileDialogPurpose::ImportSource);
    EXPECT_TRUE(editor.press(MouseButton::Left, 700, 676));
    EXPECT_EQ(state.fileDialogPurpose, FileDialogPurpose::ExportFile);
    // Opening a dialog only records the dialog: no state and no parameter are sent.
    EXPECT_EQ(link.dialogs, (std::vector<FileDialogPurpose>{FileDialogPurpose::ImportSource,
                                                            FileDialogPurpose::ExportFile}));
    EXPECT_TRUE(link.states.empty());
    EXPECT_TRUE(link.parameters.empty());

    EXPECT_FALSE(fileDialogRequest(FileDialogPurpose::ImportSource).saving);
    EXPECT_STREQ(fileDialogRequest(FileDialogPurpose::ImportSource).title, "Importar MIDI (.mid)");
    EXPECT_TRUE(fileDialogRequest(FileDialogPurpose::ExportFile).saving);
    EXPECT_STREQ(fileDialogRequest(FileDialogPurpose::ExportFile).title, "Exportar MIDI (.mid)");
    // Both list MIDI files first with all files as a choice; a save adds "mid" where the dialog can.
    for (const FileDialogPurpose purpose : {FileDialogPurpose::ImportSource, FileDialogPurpose::ExportFile}) {
        const FileDialogRequest request = fileDialogRequest(purpose);
        EXPECT_STREQ(request.filterName, "MIDI (*.mid, *.midi)");
        EXPECT_STREQ(request.filterPatterns, "*.mid;*.midi");
        EXPECT_STREQ(request.allFilesName, "Todos los archivos (*.*)");
    }
    EXPECT_EQ(fileDialogRequest(FileDialogPurpose::ImportSource).defaultExtension, nullptr);
    EXPECT_STREQ(fileDialogRequest(FileDialogPurpose::ExportFile).defaultExtension, "mid");
}

TEST_F(EditorPress, RightClickOnAKnobRestoresItsDefault) {
    const struct {
        float x;
        int parameter;
        float moved;
    } knobs[] = {{120, kCorrect, 40},
                 {330, kQuantize, 10},
                 {540, kSwing, 33},
                 {750, kLength, 150},
                 {960, kPreserve, 5}};
    for (const auto& k : knobs) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        fresh.parameterChanged(static_cast<uint32_t>(k.parameter), k.moved);
        // A right click 10 units into a knob restores its default inside one gesture.
        EXPECT_TRUE(fresh.press(MouseButton::Right, k.x + 10, 230));
        const auto index = static_cast<uint32_t>(k.parameter);
        EXPECT_EQ(recorder.gestures, (std::vector<std::pair<uint32_t, bool>>{{index, true}, {index, false}}));
        ASSERT_EQ(recorder.parameters.size(), 1u);
        EXPECT_EQ(recorder.parameters[0].value, kParameters[k.parameter].defaultValue);
        EXPECT_EQ(fresh.state().param(k.parameter), kParameters[k.parameter].defaultValue);
        EXPECT_EQ(fresh.state().dragParameter, -1) << "a right click starts no drag";
    }
}

TEST_F(EditorPress, PressesThatDoNothing) {
    const struct {
        const char* what;
        MouseButton button;
        float x, y;
        bool handled;
    } presses[] = {
        {"right click on a button", MouseButton::Right, 900, 126, false},
        {"right click in the source view", MouseButton::Right, 500, 400, false},
        {"middle click on a knob", MouseButton::Other, 120, 220, false},
        {"middle click on a button", MouseButton::Other, 900, 126, false},
        {"header", MouseButton::Left, 500, 50, false},
        {"between the rows", MouseButton::Left, 500, 150, false},
        {"status line", MouseButton::Left, 500, 719, false},
        {"the result view", MouseButton::Left, 500, 540, false},
        {"right of the last variant", MouseButton::Left, 1063, 626, true},
        {"an empty source view", MouseButton::Left, 500, 400, true},
    };
    for (const auto& p : presses) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        // handled says only whether the press claimed the position. The last two claim it yet send
        // nothing, just like the eight that are refused.
        EXPECT_EQ(fresh.press(p.button, p.x, p.y), p.handled) << p.what;
        EXPECT_TRUE(recorder.parameters.empty()) << p.what;
        EXPECT_TRUE(recorder.states.empty()) << p.what;
        EXPECT_TRUE(recorder.gestures.empty()) << p.what;
        EXPECT_TRUE(recorder.dialogs.empty()) << p.what;
    }
}

TEST(EditorParameterPath, ValuesAreClampedAndWholeNumbersStayWhole) {
    const struct {
        int parameter;
        float asked;
        float sent;
    } cases[] = {
        {kKey, 4.5f, 5},    {kKey, -0.4f, 0},         {kSeed, 12000, 9999},
        {kTempo, 300, 240}, {kTempo, 87.25f, 87.25f}, {kLevel, 3, 0},
        {kLevel, -40, -36}, {kCorrect, 33.3f, 33.3f}, {kVariation, 2.5f, 3},
    };
    for (const auto& c : cases) {
        RecordingLink recorder;
        EditorController editor(recorder);
        editor.setParameterFromEditor(c.parameter, c.asked);
        ASSERT_EQ(recorder.parameters.size(), 1u);
        EXPECT_EQ(recorder.parameters[0].value, c.sent) << kParameters[c.parameter].symbol << " " << c.asked;
        EXPECT_EQ(editor.state().param(c.parameter), c.sent);
    }
}

TEST(EditorParameterPath, OutputsAreNeverSent) {
    for (int output : {kPosition, kStatus, kDirty, kOutPeak}) {
        RecordingLink recorder;
        EditorController editor(recorder);
        // Output parameters are never sent, yet the gesture still opens and closes, as the count
        // of two shows.
        editor.setParameterFromEditor(output, 5);
        EXPECT_TRUE(recorder.parameters.empty());
        EXPECT_EQ(recorder.gestures.size(), 2u) << "the gesture opens and closes all the same";
    }
}

} // namespace
