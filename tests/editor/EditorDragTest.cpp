// SPDX-License-Identifier: ISC
// Knob, tempo and level drags, and the scroll wheel.

#include "EditorController.h"
#include "EditorGeometry.h"
#include "ParameterTable.h"
#include "RecordingLink.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// The fixture's controller keeps its state for the whole test, so the table-driven tests below
// build a fresh link and controller for each case. That way no value, gesture or log entry carries
// over from one case to the next.
class EditorDrag : public ::testing::Test {
  protected:
    RecordingLink link;
    EditorController editor{link};
    const EditorState& state = editor.state();
};

// One drag: press at (x, startY), move through the heights, release; the values seen after each move.
struct DragCase {
    const char* control;
    float x;
    float startY;
    int parameter;
    float startValue;
    // Each pair is a pointer height and the value expected after moving there. The value is
    // measured from the press height, not from the previous move, so going back to startY gives
    // back startValue.
    std::vector<std::pair<float, float>> movesToValues;
};

TEST_F(EditorDrag, DraggingUpRaisesAndMovingBackRestores) {
    // On the knobs, the whole range takes 180 units of travel. Correct gains 50 for the 90 units
    // from 220 to 130, is held at 100 past the top, and 180 units down from 40 would be -60, which
    // is held at 0. Tempo and level use fixed steps instead. Level moved from 676 to 500 is 176
    // units up, +35.2 dB from -12, so it is held at 0.
    const DragCase drags[] = {
        {"correct from 40", 120, 220, kCorrect, 40, {{130, 90}, {100, 100}, {0, 100}, {220, 40}, {400, 0}}},
        {"swing over its 0..60 range", 540, 200, kSwing, 0, {{170, 10}, {20, 60}, {290, 0}}},
        {"length over 25..175", 750, 230, kLength, 100, {{212, 115}, {248, 85}}},
        {"tempo, 1 BPM per unit", 300, 316, kTempo, 100, {{366, 50}, {306, 110}, {500, 30}, {0, 240}}},
        {"level, 0.2 dB per unit", 850, 676, kLevel, -12, {{666, -10}, {686, -14}, {500, 0}, {900, -36}}},
    };
    for (const DragCase& d : drags) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        // Seeds the start value the way a host update would, before the press.
        fresh.parameterChanged(static_cast<uint32_t>(d.parameter), d.startValue);
        ASSERT_TRUE(fresh.press(MouseButton::Left, d.x, d.startY)) << d.control;
        EXPECT_EQ(fresh.state().dragParameter, d.parameter) << d.control;
        for (const auto& [y, value] : d.movesToValues) {
            EXPECT_TRUE(fresh.motion(d.x + 300, y)) << d.control << ": x does not matter";
            EXPECT_NEAR(fresh.state().param(d.parameter), value, 1e-4) << d.control << " at y " << y;
            // Every move also sends its value, so the last value sent matches the state.
            EXPECT_NEAR(recorder.parameters.back().value, value, 1e-4) << d.control << " at y " << y;
        }
        EXPECT_TRUE(fresh.release()) << d.control;
        EXPECT_EQ(fresh.state().dragParameter, -1);
        const auto index = static_cast<uint32_t>(d.parameter);
        EXPECT_EQ(recorder.gestures, (std::vector<std::pair<uint32_t, bool>>{{index, true}, {index, false}}))
            << d.control << ": one gesture spans the whole drag";
        // One sent value per move, and none for the press or the release.
        EXPECT_EQ(recorder.parameters.size(), d.movesToValues.size()) << d.control;
    }
}

TEST_F(EditorDrag, APressAloneSendsNoValue) {
    // (330, 220) is the second knob's centre. The press opens a gesture for parameter 3 but sends
    // no value until the pointer moves.
    editor.press(MouseButton::Left, 330, 220);
    EXPECT_EQ(link.log, (std::vector<std::string>{"begin 3"}));
    editor.release();
    EXPECT_EQ(link.log, (std::vector<std::string>{"begin 3", "end 3"}));
    EXPECT_EQ(state.param(kQuantize), 70.0f);
}

TEST_F(EditorDrag, KnobDragsMarkSettingsPendingButTempoAndLevelDoNot) {
    const struct {
        float x, y;
        bool pending;
    } drags[] = {{330, 220, true}, {300, 316, false}, {850, 676, false}};
    for (const auto& d : drags) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        // Every case polls the same info first, so the three start alike and only the control
        // dragged differs.
        recorder.info = "3 0 0 0 0 1 100 0 0 ";
        pollOnce(fresh);
        fresh.press(MouseButton::Left, d.x, d.y);
        // Ten units up changes each of the three values.
        fresh.motion(d.x, d.y - 10);
        fresh.release();
        EXPECT_EQ(fresh.state().pendingChanges, d.pending) << d.x;
    }
}

TEST_F(EditorDrag, MotionAndReleaseWithoutADragAreNotHandled) {
    // With no press there is no drag parameter, so both calls return false and nothing reaches the
    // link.
    EXPECT_FALSE(editor.motion(500, 500));
    EXPECT_FALSE(editor.release());
    EXPECT_TRUE(link.log.empty());
}

TEST_F(EditorDrag, TheReleasePositionAndButtonDoNotMatter) {
    editor.press(MouseButton::Left, 960, 220);
    editor.motion(0, 200);
    EXPECT_TRUE(editor.release());
    // Preserve starts at 80. The 20 units up from 220 to 200 add 20 × 100/180, about 11.1, and the
    // release at x 0 changes nothing.
    EXPECT_NEAR(state.param(kPreserve), 80 + 20 * (100.0f / 180.0f), 1e-4);
}

// A notch adds delta units of the parameter, held in its range, and fractional deltas are added as
// they are. Each scroll is a whole gesture carrying one value.
TEST_F(EditorDrag, WheelMovesByOneUnitPerNotch) {
    const struct {
        const char* control;
        float x, y;
        float delta;
        int parameter;
        float before;
        float after;
    } notches[] = {
        {"quantize up", 330, 220, 1, kQuantize, 70, 71},
        {"quantize down", 330, 250, -1, kQuantize, 70, 69},
        {"correct stops at 100", 120, 220, 1, kCorrect, 100, 100},
        {"swing, fine wheel", 540, 220, 0.25f, kSwing, 10, 10.25f},
        {"tempo up", 300, 316, 1, kTempo, 100, 101},
        {"tempo stops at 30", 220, 300, -1, kTempo, 30, 30},
        {"level down", 900, 692, -1, kLevel, -12, -13},
        {"level stops at 0", 790, 660, 2, kLevel, -1, 0},
    };
    for (const auto& n : notches) {
        RecordingLink recorder;
        EditorController fresh(recorder);
        fresh.parameterChanged(static_cast<uint32_t>(n.parameter), n.before);
        EXPECT_TRUE(fresh.scroll(n.x, n.y, n.delta)) << n.control;
        const auto index = static_cast<uint32_t>(n.parameter);
        EXPECT_EQ(recorder.gestures, (std::vector<std::pair<uint32_t, bool>>{{index, true}, {index, false}}))
            << n.control;
        ASSERT_EQ(recorder.parameters.size(), 1u) << n.control;
        EXPECT_FLOAT_EQ(recorder.parameters[0].value, n.after) << n.control;
        EXPECT_FLOAT_EQ(fresh.state().param(n.parameter), n.after) << n.control;
    }
}

TEST_F(EditorDrag, WheelElsewhereIsNotHandled) {
    // The first four points lie one unit left of, or to the right of, the tempo and level fields
    // hit above at x 220, 300, 790 and 900. The rest are away from any knob or field.
    const DesignPoint places[] = {{219, 316}, {371, 316}, {789, 676}, {941, 676},
                                  {400, 126}, {500, 400}, {500, 50}};
    for (const DesignPoint& p : places)
        EXPECT_FALSE(editor.scroll(p.x, p.y, 1)) << p.x << "," << p.y;
    EXPECT_TRUE(link.log.empty());
}

} // namespace
