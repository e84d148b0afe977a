// SPDX-License-Identifier: ISC
// The note views' shared scale, the painted note rectangles, the knob arcs and the conversion of
// window pixels to design units.

#include "EditorGeometry.h"
#include "Music.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// π as a float, for the expected arc angles.
constexpr float kPi = 3.14159265358979f;

// One viewPitchRange case: both views' phrases in, the expected lowest and highest pitch out.
struct RangeCase {
    const char* what;
    Phrase source;
    Phrase result;
    int32_t low;
    int32_t high;
};

TEST(EditorGeometry, PitchRangeCoversBothViewsWithMargins) {
    // The expected ranges take the lowest and highest pitch of both views, add two semitones each
    // side, and add six more each side when that span is under 12. The result is then held in
    // 0..127. A lone C4 gives 58..62, widened to 52..68, while 60..68 gives 58..70 and stays. With
    // no notes at all the range is 48..84.
    const RangeCase cases[] = {
        {"no phrase at all", {}, {}, 48, 84},
        {"one middle C is widened to an octave and more", phraseOf({{0, 1, C4}}), {}, 52, 68},
        {"a wide melody keeps two semitones of margin", phraseOf({{0, 1, C4}, {1, 1, C5}}), {}, 58, 74},
        {"the result view counts as well", phraseOf({{0, 1, C4}}), phraseOf({{0, 1, 40}, {1, 1, 80}}), 38,
         82},
        {"the lowest key stops the range at 0", phraseOf({{0, 1, 0}}), {}, 0, 8},
        {"the highest key stops the range at 127", phraseOf({{0, 1, 127}}), {}, 119, 127},
        {"a range of exactly 11 is widened", phraseOf({{0, 1, 60}, {0, 1, 67}}), {}, 52, 75},
        {"a range of 12 stays", phraseOf({{0, 1, 60}, {0, 1, 68}}), {}, 58, 70},
    };
    for (const RangeCase& c : cases) {
        const PitchRange r = viewPitchRange(c.source, c.result);
        EXPECT_EQ(r.low, c.low) << c.what;
        EXPECT_EQ(r.high, c.high) << c.what;
    }
}

TEST(EditorGeometry, SpanIsAWholeNumberOfFourBeatGroups) {
    const struct {
        const char* what;
        Phrase source;
        Phrase result;
        double span;
    } cases[] = {
        {"empty views show one group", {}, {}, 4},
        {"a short note shows one group", phraseOf({{0, 0.5, C4}}), {}, 4},
        {"ending exactly at beat 8", phraseOf({{6, 2, C4}}), {}, 8},
        {"ending just after beat 8", phraseOf({{6, 2.01, C4}}), {}, 12},
        {"the longer result view decides", phraseOf({{0, 1, C4}}), phraseOf({{10, 3, E4}}), 16},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(viewSpanBeats(c.source, c.result), c.span) << c.what;
}

TEST(EditorGeometry, NotesArePaintedOnTheSharedScale) {
    // Five bars of a sparse line ending on a grace note at beat 20: pitches 60..67 widened to 52..75.
    const Phrase line = phraseOf({{0, 1, C4}, {4, 2, E4}, {8, 0.001, G4}, {19.96875, 0.03125, D4}});
    // The last note ends at 19.96875 + 0.03125 = 20 beats, exactly five groups of four.
    const ViewScale scale = viewScale(line, Phrase());
    ASSERT_DOUBLE_EQ(scale.spanBeats, 20.0);
    ASSERT_EQ(scale.pitches.low, 52);
    ASSERT_EQ(scale.pitches.high, 75);
    // The 24 rows of 52..75 share the view's 100 units.
    const double row = 100.0 / 24.0;

    const Rect first = noteRect(line.notes[0], scale, kSourceViewTop);
    // The note area runs 996 units from x 42, so a beat of the 20 is 49.8 units. Pitch 75 takes
    // the first row, and each painted row is one unit short of the row pitch.
    EXPECT_FLOAT_EQ(first.x, 42.0f);
    EXPECT_FLOAT_EQ(first.width, static_cast<float>(996.0 / 20.0));
    EXPECT_FLOAT_EQ(first.y, static_cast<float>(360.0 + (75 - 60) * row));
    EXPECT_FLOAT_EQ(first.height, static_cast<float>(row - 1.0));

    const Rect second = noteRect(line.notes[1], scale, kResultViewTop);
    EXPECT_FLOAT_EQ(second.x, static_cast<float>(42.0 + 4.0 / 20.0 * 996.0));
    // The result view uses the same scale, moved down to its own top at 495.
    EXPECT_FLOAT_EQ(second.y, static_cast<float>(495.0 + (75 - 64) * row));

    // 0.001 beats would paint 0.05 units wide, so the width is raised to two units.
    EXPECT_FLOAT_EQ(noteRect(line.notes[2], scale, kSourceViewTop).width, 2.0f) << "a very short note";
    // 0.03125 beats is about 1.56 units. A two-unit width starting near 1036.44 would pass 1038,
    // so the rectangle is cut to end at the view's right edge.
    const Rect last = noteRect(line.notes[3], scale, kSourceViewTop);
    EXPECT_FLOAT_EQ(last.x + last.width, kViewRight) << "a note reaching past the view is cut at its edge";
}

TEST(EditorGeometry, RowsOfADenseRangeStayTwoUnitsHigh) {
    // The full keyboard, 0..127, makes rows of under one unit, which would paint nothing after the
    // one-unit gap. The painted height is held at 2, and the top pitch still starts at the view
    // top.
    const Phrase wide = phraseOf({{0, 1, 0}, {1, 1, 127}});
    const ViewScale scale = viewScale(wide, Phrase());
    EXPECT_FLOAT_EQ(noteRect(wide.notes[0], scale, kSourceViewTop).height, 2.0f);
    EXPECT_FLOAT_EQ(noteRect(wide.notes[1], scale, kSourceViewTop).y, kSourceViewTop);
}

// The hit box is the painted note grown by 2 units left and right and 1 above and below. Before
// growing, its width is at least 3 units, so a grace note is 7 units wide to click.
TEST(EditorGeometry, HitBoxIsSlightlyLargerThanThePaintedNote) {
    const Phrase phrase = phraseOf({{1, 0.001, C4}, {2, 1, E4}});
    const ViewScale scale = viewScale(phrase, Phrase());
    for (const Note& n : phrase.notes) {
        const Rect paint = noteRect(n, scale, kSourceViewTop);
        // noteHitBox takes no view top, and its box is compared with the note painted in the
        // source view.
        const Rect hit = noteHitBox(n, scale);
        EXPECT_FLOAT_EQ(hit.x, paint.x - 2.0f);
        EXPECT_FLOAT_EQ(hit.y, paint.y - 1.0f);
        EXPECT_FLOAT_EQ(hit.height, static_cast<float>(scale.rowHeight + 2.0));
        EXPECT_GE(hit.width, paint.width + 4.0f);
    }
    EXPECT_FLOAT_EQ(noteHitBox(phrase.notes[0], scale).width, 3.0f + 4.0f) << "at least 3 units wide";
}

TEST(EditorGeometry, PlayheadRunsAcrossTheResultView) {
    // The playhead position is a 0..100 share of the 996-unit view from x 42, so 50 lands at 42 +
    // 498 = 540.
    EXPECT_FLOAT_EQ(playheadX(0), 42.0f);
    EXPECT_FLOAT_EQ(playheadX(50), 540.0f);
    EXPECT_FLOAT_EQ(playheadX(100), 1038.0f);
}

TEST(EditorGeometry, KnobArcsFollowTheParameterRange) {
    const struct {
        int parameter;
        float value;
        bool hasValue;
        float sweep; // fraction of the 270 degree track
    } cases[] = {
        {kCorrect, 0, false, 0},     {kCorrect, 100, true, 1},   {kQuantize, 70, true, 0.7f},
        {kLength, 25, false, 0},     {kLength, 100, true, 0.5f}, {kSwing, 60, true, 1},
        {kPreserve, 80, true, 0.8f},
    };
    for (const auto& c : cases) {
        // The track always covers 270 degrees, from 0.75π to 2.25π. The value arc ends at the
        // value's share of its range, so length 100 in 25..175 is half way, and a value at its
        // range's minimum has no arc.
        const KnobArc arc = knobArc(c.parameter, c.value);
        EXPECT_FLOAT_EQ(arc.trackStart, 0.75f * kPi);
        EXPECT_FLOAT_EQ(arc.trackEnd, 2.25f * kPi);
        EXPECT_EQ(arc.hasValue, c.hasValue) << kParameters[c.parameter].symbol << " " << c.value;
        EXPECT_NEAR(arc.valueEnd, 0.75f * kPi + c.sweep * 1.5f * kPi, 1e-5)
            << kParameters[c.parameter].symbol;
    }
}

// Knob centres lie 210 units apart at y 220, and a hit must be under 50 units from one. 49.9 to
// the right hits, 50 misses, and (36, 36) off the centre is about 50.9 away.
TEST(EditorGeometry, KnobsAreHitWithinFiftyUnitsOfTheirCentre) {
    const struct {
        float x, y;
        int knob;
    } presses[] = {
        {120, 220, 0},       {330, 220, 1},      {540, 220, 2},
        {750, 220, 3},       {960, 220, 4},      {120 + 49.9f, 220, 0},
        {120 + 50, 220, -1}, {330, 220 - 49, 1}, {330 + 36, 220 + 36, -1},
        {225, 220, -1},      {960, 300, -1},
    };
    for (const auto& p : presses)
        EXPECT_EQ(knobAt(p.x, p.y), p.knob) << p.x << "," << p.y;
}

// Each axis scales on its own by the design size over the window size. (360, 130) in 720 × 520
// becomes 360 × 1080/720 = 540 and 130 × 780/520 = 195.
TEST(EditorGeometry, WindowPixelsScaleToDesignUnitsOnBothAxes) {
    const struct {
        double x, y, width, height;
        float designX, designY;
    } cases[] = {
        {0, 0, 900, 650, 0, 0},          {900, 650, 900, 650, 1080, 780}, {450, 325, 900, 650, 540, 390},
        {540, 390, 1080, 780, 540, 390}, {360, 130, 720, 520, 540, 195},
    };
    for (const auto& c : cases) {
        const DesignPoint p = toDesign(c.x, c.y, c.width, c.height);
        EXPECT_FLOAT_EQ(p.x, c.designX);
        EXPECT_FLOAT_EQ(p.y, c.designY);
    }
}

// A host that keeps the proportions (to the pixel it rounds to) gets the window filled, exactly as
// the two factors of width and height say.
TEST(EditorGeometry, AWindowOfTheDesignsProportionsIsFilled) {
    const struct {
        double width, height;
    } windows[] = {{900, 650}, {1080, 780}, {720, 520}, {1350, 975}, {901, 650}, {900, 652}, {1001, 723}};
    for (const auto& w : windows) {
        const DesignTransform t = designTransform(w.width, w.height);
        // Windows within rounding of 1080:780, such as 1001 × 723, get no margin at all.
        EXPECT_EQ(t.offsetX, 0.0) << w.width << "x" << w.height;
        EXPECT_EQ(t.offsetY, 0.0);
        EXPECT_EQ(t.width, w.width);
        EXPECT_EQ(t.height, w.height);
        for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {w.width, w.height}, {123.4, 567.8}}) {
            const DesignPoint p = toDesign(x, y, w.width, w.height);
            EXPECT_EQ(p.x, static_cast<float>(x * kDesignWidth / w.width));
            EXPECT_EQ(p.y, static_cast<float>(y * kDesignHeight / w.height));
        }
    }
}

// Ardour passes no aspect hint: a plug-in window of 1500 x 450 shows the design at one scale (the
// height's), centred, and a click lands where the control is drawn.
TEST(EditorGeometry, AWindowOfOtherProportionsShowsTheDesignAtOneScaleCentred) {
    // With other proportions, the smaller factor is used for both axes and the spare room is split
    // evenly between two margins. For 1500 × 450 the scale is 450/780 ≈ 0.577, the design is about
    // 623 wide, and each side margin is about 438.5.
    const struct {
        double width, height;
        double scale, offsetX, offsetY;
    } windows[] = {
        {1500, 450, 450.0 / 780, (1500 - 1080 * 450.0 / 780) / 2, 0},
        {900, 1000, 900.0 / 1080, 0, (1000 - 780 * 900.0 / 1080) / 2},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        const DesignTransform t = designTransform(w.width, w.height);
        EXPECT_DOUBLE_EQ(t.width / kDesignWidth, w.scale);
        EXPECT_DOUBLE_EQ(t.height / kDesignHeight, w.scale); // one scale: circles stay circles
        EXPECT_NEAR(t.offsetX, w.offsetX, 1e-9);
        EXPECT_NEAR(t.offsetY, w.offsetY, 1e-9);
        EXPECT_NEAR(t.offsetX * 2 + t.width, w.width, 1e-9);
        EXPECT_NEAR(t.offsetY * 2 + t.height, w.height, 1e-9);

        // The centre of every source-row button, as drawn, is pressed on that button.
        for (int b = 0; b <= kGenerateButton; ++b) {
            const ButtonPlace& button = kSourceButtons[b];
            // The window pixel at a button's drawn centre is the margin plus its design position
            // times the scale.
            const double px = t.offsetX + (button.x + button.width / 2) * w.scale;
            const double py = t.offsetY + (kRowSourceY + kButtonHeight / 2) * w.scale;
            const DesignPoint p = toDesign(px, py, w.width, w.height);
            // buttonAt takes only x, so the converted y is checked on its own against the row
            // centre.
            EXPECT_EQ(buttonAt(kSourceButtons, p.x), b);
            EXPECT_NEAR(p.y, kRowSourceY + kButtonHeight / 2, 1e-3);
        }
        // A knob's drawn centre is that knob.
        const DesignPoint knob = toDesign(t.offsetX + kKnobs[2].centreX * w.scale,
                                          t.offsetY + kKnobCentreY * w.scale, w.width, w.height);
        EXPECT_EQ(knobAt(knob.x, knob.y), 2);
        // The margins are outside the design: they hold no control.
        const DesignPoint corner = toDesign(1, 1, w.width, w.height);
        // Pixel (1, 1) lies in a margin whenever an offset is 1 or more, and it must then map
        // outside the design.
        EXPECT_EQ(insideDesign(corner.x, corner.y), t.offsetX < 1 && t.offsetY < 1);
    }
}

TEST(EditorGeometry, SectionBandIsAtLeastOneUnitWide) {
    // The same start and end still give a one-unit band, so a zero-width section is drawn.
    const Rect same = sectionBand(300, 300);
    EXPECT_FLOAT_EQ(same.width, 1.0f);
    // The ends are ordered, so a band dragged from 500 back to 200 starts at 200. The band always
    // fills the source view's height.
    const Rect backwards = sectionBand(500, 200);
    EXPECT_FLOAT_EQ(backwards.x, 200.0f);
    EXPECT_FLOAT_EQ(backwards.width, 300.0f);
    EXPECT_FLOAT_EQ(backwards.y, kSourceViewTop);
    EXPECT_FLOAT_EQ(backwards.height, kViewHeight);
}

} // namespace

// The opening size is 900 × 650 and the minimum 720 × 520, both times the screen scale. A scale of
// 0.5 and NaN both give the scale-1 sizes.
TEST(EditorWindowSize, TheWindowOpensAtItsSizeTimesTheScreensScale) {
    struct Case {
        double scale;
        unsigned width, height, minimumWidth, minimumHeight;
    };
    const Case cases[] = {
        {1.0, 900, 650, 720, 520}, {2.0, 1800, 1300, 1440, 1040},      {1.5, 1350, 975, 1080, 780},
        {0.5, 900, 650, 720, 520}, {std::nan(""), 900, 650, 720, 520},
    };
    for (const Case& c : cases) {
        const WindowSize size = defaultWindowSize(c.scale);
        const WindowSize minimum = minimumWindowSize(c.scale);
        EXPECT_EQ(size.width, c.width) << c.scale;
        EXPECT_EQ(size.height, c.height) << c.scale;
        EXPECT_EQ(minimum.width, c.minimumWidth) << c.scale;
        EXPECT_EQ(minimum.height, c.minimumHeight) << c.scale;
        // The minimum is no larger than the opening size at every tested scale.
        EXPECT_LE(minimum.width, size.width);
    }
}
