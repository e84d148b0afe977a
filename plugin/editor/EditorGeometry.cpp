// SPDX-License-Identifier: ISC
#include "EditorGeometry.h"

#include "ParameterIndex.h"
#include "ParameterTable.h"

#include <algorithm>
#include <cmath>

namespace brinmoor {

namespace {
constexpr float kPi = 3.14159265358979323846f;
// The track starts at lower left (135 degrees) and sweeps 270 degrees clockwise to lower right,
// leaving the gap at the bottom.
constexpr float kArcStart = 0.75f * kPi;
constexpr float kArcSweep = 1.5f * kPi;
// The pitch band shown when both views hold no notes.
constexpr int32_t kEmptyLow = 48;
constexpr int32_t kEmptyHigh = 84;
constexpr double kBeatsPerGroup = 4.0;
} // namespace

// Index into this table is what knobAt returns; centres lie 210 design units apart.
const KnobSpec kKnobs[kKnobCount] = {
    {kCorrect, 120.0f, "CORREGIR NOTAS"}, {kQuantize, 330.0f, "AJUSTAR RITMO"},  {kSwing, 540.0f, "SWING"},
    {kLength, 750.0f, "DURACION"},        {kPreserve, 960.0f, "CONSERVAR IDEA"},
};

DesignTransform designTransform(double windowWidth, double windowHeight) {
    // Hosts that keep the proportions round the window to whole pixels: up to this far off, the
    // window is still filled, as it always was.
    constexpr double kRoundingPixels = 2.0;
    // A window with no area yields the design space itself, so no later step divides by zero.
    if (windowWidth <= 0.0 || windowHeight <= 0.0) return {0.0, 0.0, kDesignWidth, kDesignHeight};
    // For 1200 x 650, uniform is min(1.111, 0.833) = 0.833, giving 900 x 650 drawn at offset (150,
    // 0); for 900 x 651 the drawn area is 900 x 650, only 1 pixel short, so the whole window is
    // filled.
    const double uniform = std::min(windowWidth / kDesignWidth, windowHeight / kDesignHeight);
    const double width = kDesignWidth * uniform;
    const double height = kDesignHeight * uniform;
    if (windowWidth - width <= kRoundingPixels && windowHeight - height <= kRoundingPixels)
        return {0.0, 0.0, windowWidth, windowHeight};
    return {(windowWidth - width) / 2.0, (windowHeight - height) / 2.0, width, height};
}

DesignPoint toDesign(double x, double y, double windowWidth, double windowHeight) {
    // Matches the identity that designTransform gives a window with no area.
    if (windowWidth <= 0.0 || windowHeight <= 0.0) return {static_cast<float>(x), static_cast<float>(y)};
    const DesignTransform t = designTransform(windowWidth, windowHeight);
    return {static_cast<float>((x - t.offsetX) * kDesignWidth / t.width),
            static_cast<float>((y - t.offsetY) * kDesignHeight / t.height)};
}

bool insideDesign(float x, float y) {
    return x >= 0.0f && x <= kDesignWidth && y >= 0.0f && y <= kDesignHeight;
}

int knobAt(float x, float y) {
    for (int i = 0; i < kKnobCount; ++i) {
        const float dx = x - kKnobs[i].centreX;
        const float dy = y - kKnobCentreY;
        if (dx * dx + dy * dy < kKnobHitRadius * kKnobHitRadius) return i;
    }
    return -1;
}

KnobArc knobArc(int parameter, float value) {
    const ParameterSpec& range = kParameters[parameter];
    // For a range of 0 to 100 and value 25, norm is 0.25 and valueEnd lies 67.5 degrees past the
    // start; hasValue is false only at or below the minimum.
    const float norm = std::clamp((value - range.minimum) / (range.maximum - range.minimum), 0.0f, 1.0f);
    return {kArcStart, kArcStart + kArcSweep, kArcStart + norm * kArcSweep, norm > 0.0f};
}

PitchRange viewPitchRange(const Phrase& sourceView, const Phrase& resultView) {
    // Sentinels outside 0 to 127 make the first note set both bounds; maxP still below 0 means no
    // notes.
    int32_t minP = 128;
    int32_t maxP = -1;
    for (const Phrase* p : {&sourceView, &resultView})
        for (const Note& n : p->notes) {
            minP = std::min(minP, n.pitch);
            maxP = std::max(maxP, n.pitch);
        }
    if (maxP < 0) return {kEmptyLow, kEmptyHigh};
    // Two pitches of margin each side, clamped to 0 to 127; a band of 12 or fewer pitches widens
    // to eight each side: notes 60 and 64 give 58..66, then 52..72.
    PitchRange r{std::max(minP - 2, 0), std::min(maxP + 2, 127)};
    if (r.high - r.low <= 11) r = {std::max(minP - 8, 0), std::min(maxP + 8, 127)};
    return r;
}

double viewSpanBeats(const Phrase& sourceView, const Phrase& resultView) {
    double maxEnd = 0.0;
    for (const Phrase* p : {&sourceView, &resultView})
        for (const Note& n : p->notes)
            maxEnd = std::max(maxEnd, n.start + n.length);
    // Rounded up to whole groups of four beats: a last note ending at 9.5 gives 12, no notes give
    // 4.
    return std::max(std::ceil(maxEnd / kBeatsPerGroup) * kBeatsPerGroup, kBeatsPerGroup);
}

ViewScale viewScale(const Phrase& sourceView, const Phrase& resultView) {
    ViewScale s;
    s.pitches = viewPitchRange(sourceView, resultView);
    s.spanBeats = viewSpanBeats(sourceView, resultView);
    // The band is inclusive: 52..72 is 21 rows of about 4.76 units each.
    s.rowHeight = kViewHeight / static_cast<double>(s.pitches.high - s.pitches.low + 1);
    return s;
}

double xToBeat(float x, double spanBeats) {
    // Inverse of the x in noteRect; x outside the view gives beats below 0 or past the span.
    return spanBeats * (x - kViewLeft) / kViewWidth;
}

Rect noteRect(const Note& note, const ViewScale& scale, float top) {
    const double x = kViewLeft + note.start / scale.spanBeats * kViewWidth;
    // At least 2 units wide so short notes stay visible, and clipped at kViewRight below.
    const double width = std::max(note.length / scale.spanBeats * kViewWidth, 2.0);
    // Higher pitches sit nearer the top; the height leaves one unit of gap between rows.
    const double y = top + (scale.pitches.high - note.pitch) * scale.rowHeight;
    const double height = std::max(scale.rowHeight - 1.0, 2.0);
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(std::min(kViewRight - x, width)),
            static_cast<float>(height)};
}

Rect noteHitBox(const Note& note, const ViewScale& scale) {
    const double x = kViewLeft + note.start / scale.spanBeats * kViewWidth;
    const double width = std::max(note.length / scale.spanBeats * kViewWidth, 3.0);
    // Always placed in the source view, padded 2 units left and right and 1 above and below.
    const double y = kSourceViewTop + (scale.pitches.high - note.pitch) * scale.rowHeight;
    return {static_cast<float>(x - 2.0), static_cast<float>(y - 1.0), static_cast<float>(width + 4.0),
            static_cast<float>(scale.rowHeight + 2.0)};
}

Rect sectionBand(float startX, float endX) {
    // At least 1 unit wide so a press without motion still shows a band.
    return {std::min(startX, endX), kSourceViewTop, std::max(std::fabs(endX - startX), 1.0f), kViewHeight};
}

float playheadX(float position) {
    // The position is a percentage of the view width: 50 gives 42 + 498 = 540.
    return kViewLeft + position * kViewWidth * 0.01f;
}

namespace {
WindowSize scaled(unsigned width, unsigned height, double scale) {
    // A scale of 1.5 opens the window at 1350 x 975; sizes are truncated to whole pixels.
    const double s = std::isfinite(scale) && scale > 1.0 ? scale : 1.0;
    return {static_cast<unsigned>(width * s), static_cast<unsigned>(height * s)};
}
} // namespace

WindowSize defaultWindowSize(double scale) {
    return scaled(kDefaultWindowWidth, kDefaultWindowHeight, scale);
}

WindowSize minimumWindowSize(double scale) {
    return scaled(kMinimumWindowWidth, kMinimumWindowHeight, scale);
}

} // namespace brinmoor
