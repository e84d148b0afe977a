// SPDX-License-Identifier: ISC
// Locking single notes by clicking them and time sections by dragging across the source view.

#include "EditorController.h"
#include "EditorGeometry.h"
#include "Music.h"
#include "RecordingLink.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Two bars in 4/4 (span 8 beats, 124.5 units per beat); pitches 60..67 are widened to 52..75, so
// each of the 24 rows is 100/24 units high and pitch p has its row top at 360 + (75 - p) * 100/24.
const Phrase kTwoBars = phraseOf({
    {0, 1, C4},    // id 0
    {1, 1.5, E4},  // id 1, beats 1..2.5
    {2, 2, G4},    // id 2, beats 2..4
    {4, 0.01, D4}, // id 3, a grace note
    {6, 2, C4},    // id 4, ends the phrase at beat 8
});
// Eight beats share the 996-unit note area that starts at x 42.
constexpr float kBeat = 996.0f / 8.0f;
constexpr float kRow = 100.0f / 24.0f;

// Left edge of a beat in either note view.
float xAt(double beat) {
    return 42.0f + static_cast<float>(beat) * kBeat;
}
// Top of a pitch's row in the source view, which starts at y 360.
float rowTop(int pitch) {
    return 360.0f + static_cast<float>(75 - pitch) * kRow;
}

class EditorLock : public ::testing::Test {
  protected:
    // Every fixture test starts with kTwoBars shown and no note locked.
    void SetUp() override { showPhrase(editor, link, kTwoBars); }

    // The lock messages sent to the link, as key=value, in the order they were sent.
    std::vector<std::string> sentLocks() const {
        std::vector<std::string> out;
        for (const SentState& s : link.states)
            out.push_back(s.key + "=" + s.value);
        return out;
    }

    RecordingLink link;
    EditorController editor{link};
    const EditorState& state = editor.state();
};

TEST_F(EditorLock, ClickingANoteSendsItsLockActionAndTogglesIt) {
    // Clicks use the padded hit box: 2 units to each side and 1 above and below. 1.9 or 0.9 inside
    // hits, and 2.1 or 1.1 outside misses. The grace note's box runs from 2 left of its start to 5
    // right of it, so 4.9 still hits.
    const struct {
        const char* where;
        float x, y;
        const char* sent; // nullptr: nothing hit
    } clicks[] = {
        {"middle of the first note", xAt(0.5), rowTop(C4) + 2, "action=lock:0"},
        {"just inside two units left of a note", xAt(1) - 1.9f, rowTop(E4) + 2, "action=lock:1"},
        {"just inside two units past its end", xAt(2.5) + 1.9f, rowTop(E4) + 2, "action=lock:1"},
        {"just inside one unit above the row", xAt(3), rowTop(G4) - 0.9f, "action=lock:2"},
        {"just inside one unit below the row", xAt(3), rowTop(G4) + kRow + 0.9f, "action=lock:2"},
        {"a grace note counts as three units wide", xAt(4) + 4.9f, rowTop(D4) + 1, "action=lock:3"},
        {"just outside two units left of a note", xAt(1) - 2.1f, rowTop(E4) + 2, nullptr},
        {"just outside one unit above the row", xAt(0.5), rowTop(C4) - 1.1f, nullptr},
        {"an empty bar", xAt(5), 400, nullptr},
    };
    for (const auto& c : clicks) {
        // One editor takes every click, so earlier locks remain. Clearing the log limits each
        // check to this click.
        link.forget();
        const std::set<uint32_t> before = state.lockedNoteIds;
        // A press in the source view is handled even when it hits no note.
        EXPECT_TRUE(editor.press(MouseButton::Left, c.x, c.y)) << c.where;
        if (c.sent == nullptr) {
            EXPECT_TRUE(link.states.empty()) << c.where;
            EXPECT_EQ(state.lockedNoteIds, before) << c.where;
            continue;
        }
        EXPECT_EQ(sentLocks(), std::vector<std::string>{c.sent}) << c.where;
        // The characters after the 12-character prefix action=lock: are the note id.
        const uint32_t id = static_cast<uint32_t>(std::stoul(std::string(c.sent).substr(12)));
        // The set toggles: an id missing before is now locked, and one present before is now
        // unlocked.
        EXPECT_NE(state.lockedNoteIds.count(id), before.count(id)) << c.where << ": toggled";
        EXPECT_GT(link.repaints, 0);
    }
}

TEST_F(EditorLock, ClickingALockedNoteUnlocksItWithTheSameCommand) {
    editor.press(MouseButton::Left, xAt(0.5), rowTop(C4) + 2);
    EXPECT_EQ(state.lockedNoteIds, (std::set<uint32_t>{0}));
    // The same lock command goes out again, and the editor's own set drops the id at once.
    editor.press(MouseButton::Left, xAt(0.5), rowTop(C4) + 2);
    EXPECT_TRUE(state.lockedNoteIds.empty());
    EXPECT_EQ(sentLocks(), (std::vector<std::string>{"action=lock:0", "action=lock:0"}));
    EXPECT_TRUE(state.pendingChanges);
}

TEST(EditorLockOverlap, TheNotePaintedOnTopIsToggled) {
    RecordingLink link;
    EditorController editor(link);
    // A held C with a second C struck over it: the later one is painted over the first.
    showPhrase(editor, link, phraseOf({{0, 4, C4}, {1, 1, C4}}));
    // Both notes end by beat 4, so the span is 4 and a beat is 249 units. Pitch 60 widened to
    // 52..68 gives 17 rows, and C4 is eight rows from the top.
    const float y = 360.0f + 8 * (100.0f / 17.0f) + 2; // range 52..68, C4 eight rows down
    // Beat 1.5 lies in both notes, and the later one, id 1, is toggled.
    editor.press(MouseButton::Left, 42 + 1.5f * 249, y);
    ASSERT_EQ(link.states.size(), 1u);
    EXPECT_EQ(link.states[0].value, "lock:1");
    link.forget();
    // Beat 3.5 lies only in the held note, id 0.
    editor.press(MouseButton::Left, 42 + 3.5f * 249, y);
    EXPECT_EQ(link.states[0].value, "lock:0");
}

// One section drag: arm, press at the first beat, move to the second, release.
std::vector<std::string> dragSection(EditorController& editor, RecordingLink& link, double fromBeat,
                                     double toBeat) {
    // This press arms section mode. Forgetting what arming sent leaves only the section's own
    // messages to return.
    editor.press(MouseButton::Left, 800, 316); // BLOQUEAR TRAMO
    link.forget();
    // y 450 lies inside the source view, whose rows run from 360 to 460.
    EXPECT_TRUE(editor.press(MouseButton::Left, xAt(fromBeat), 450));
    EXPECT_TRUE(editor.state().sectionDragging);
    EXPECT_TRUE(editor.motion(xAt(toBeat), 300)) << "the height of the pointer does not matter";
    EXPECT_TRUE(editor.release());
    std::vector<std::string> out;
    for (const SentState& s : link.states)
        out.push_back(s.key + "=" + s.value);
    return out;
}

TEST_F(EditorLock, ASectionLocksTheNotesItOverlapsAndSendsTheWholeSet) {
    // A note is taken when it starts before the section's end and ends after its start. Beats 2..4
    // take id 1 (1..2.5) and id 2 (2..4) but not id 3, which starts at 4. A zero-width section at
    // beat 6 takes nothing, though id 4 starts there. The whole lock set is sent with ids
    // ascending, each followed by a space, and an empty set is sent as locks=.
    const struct {
        const char* what;
        double from, to;
        std::set<uint32_t> locked;
        const char* sent;
    } sections[] = {
        {"beats 2 to 4 take a note ending at 2.5, not one ending at 2", 2, 4, {1, 2}, "locks=1 2 "},
        {"dragged backwards", 4, 2, {1, 2}, "locks=1 2 "},
        {"one instant takes only the notes sounding there", 1.25, 1.25, {1}, "locks=1 "},
        {"the instant a note starts takes nothing", 6, 6, {}, "locks="},
        {"the whole view", 0, 8, {0, 1, 2, 3, 4}, "locks=0 1 2 3 4 "},
        {"an empty stretch still sends the set", 4.5, 5.5, {}, "locks="},
    };
    for (const auto& c : sections) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        showPhrase(fresh, recorder, kTwoBars);
        EXPECT_EQ(dragSection(fresh, recorder, c.from, c.to), std::vector<std::string>{c.sent}) << c.what;
        EXPECT_EQ(fresh.state().lockedNoteIds, c.locked) << c.what;
        EXPECT_FALSE(fresh.state().sectionMode) << c.what << ": one section per arming";
        EXPECT_FALSE(fresh.state().sectionDragging) << c.what;
        EXPECT_TRUE(fresh.state().pendingChanges) << c.what;
    }
}

TEST_F(EditorLock, ASectionAddsToTheLocksAlreadyShown) {
    // Id 4 is shown locked already. The section over beats 0..0.5 adds id 0, and the sent set
    // holds both.
    showPhrase(editor, link, kTwoBars, {4});
    EXPECT_EQ(dragSection(editor, link, 0, 0.5), std::vector<std::string>{"locks=0 4 "});
}

TEST_F(EditorLock, TheSectionEdgeIsHeldInsideTheView) {
    editor.press(MouseButton::Left, 800, 316);
    editor.press(MouseButton::Left, 500, 400);
    // Pointer x beyond the view is held at its edges, 1038 and 42, while the start stays where the
    // press was.
    editor.motion(1200, 400);
    EXPECT_FLOAT_EQ(state.sectionEndX, 1038.0f);
    editor.motion(-50, 400);
    EXPECT_FLOAT_EQ(state.sectionEndX, 42.0f);
    EXPECT_FLOAT_EQ(state.sectionStartX, 500.0f);
}

TEST_F(EditorLock, WhileArmedClicksStartSectionsInsteadOfLockingNotes) {
    editor.press(MouseButton::Left, 800, 316);
    ASSERT_TRUE(state.sectionMode);
    link.forget();
    // While armed, a press on a note starts a section and sends no lock.
    editor.press(MouseButton::Left, xAt(0.5), rowTop(C4) + 2);
    EXPECT_TRUE(link.states.empty());
    EXPECT_TRUE(state.sectionDragging);
}

TEST_F(EditorLock, TheToggleDisarmsAgain) {
    editor.press(MouseButton::Left, 800, 316);
    // The press at (884, 330) disarms section mode, so the next click on a note locks it again.
    editor.press(MouseButton::Left, 884, 330);
    EXPECT_FALSE(state.sectionMode);
    editor.press(MouseButton::Left, xAt(0.5), rowTop(C4) + 2);
    EXPECT_EQ(sentLocks(), std::vector<std::string>{"action=lock:0"});
}

} // namespace
