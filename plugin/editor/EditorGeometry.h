// SPDX-License-Identifier: ISC
#pragma once

#include "Note.h"
#include "Phrase.h"

#include <cstddef>
#include <cstdint>

namespace brinmoor {

// The window is laid out in a fixed design space that is stretched to the window on every paint.
constexpr float kDesignWidth = 1080.0f;
constexpr float kDesignHeight = 780.0f;

// Both note views share one horizontal band and one scale.
constexpr float kViewLeft = 42.0f;
constexpr float kViewWidth = 996.0f;
constexpr float kViewRight = kViewLeft + kViewWidth;
constexpr float kViewHeight = 100.0f;
constexpr float kSourceViewTop = 360.0f;
constexpr float kResultViewTop = 495.0f;
constexpr int kViewGridColumns = 16;

constexpr float kButtonHeight = 32.0f;
constexpr float kRowSourceY = 110.0f;
constexpr float kRowSettingsY = 300.0f;
constexpr float kRowVariantsY = 610.0f;
constexpr float kRowPlaybackY = 660.0f;
constexpr float kVariantLeft = 35.0f;
constexpr float kVariantWidth = 247.0f;
constexpr float kVariantPitch = kVariantWidth + 10.0f; // the four variant buttons, 10 apart
constexpr float kButtonRadius = 7.0f;

constexpr float kKnobCentreY = 220.0f;
constexpr float kKnobRadius = 38.0f;
constexpr float kKnobHitRadius = 50.0f;
constexpr float kKnobStrokeWidth = 5.0f;
constexpr float kKnobCaptionY = 275.0f;

// The buttons of the source, settings and playback rows, left to right: where each is painted
// (rowFaces in EditorTexts.cpp adds the captions) and which one a press hits (EditorMouse.cpp).
// Moving a button here moves both.
struct ButtonPlace {
    float x;
    float width;

    bool spans(float px) const { return px >= x && px <= x + width; }
};
enum SourceButton : int {
    kImportButton,
    kRecordButton,
    kKeyButton,
    kScaleButton,
    kChordsButton,
    kGenerateButton
};
enum SettingsButton : int {
    kStyleButton,
    kTempoButton,
    kSoundButton,
    kOtherVariantButton,
    kSectionButton,
    kUnlockAllButton
};
enum PlaybackButton : int {
    kPlayButton,
    kRewindButton,
    kLoopButton,
    kExportModeButton,
    kSaveButton,
    kLevelButton,
    kBypassButton
};
constexpr ButtonPlace kSourceButtons[] = {{35, 145},  {190, 150}, {350, 110},
                                          {470, 180}, {660, 165}, {835, 210}};
constexpr ButtonPlace kSettingsButtons[] = {{35, 175},  {220, 150}, {380, 190},
                                            {580, 145}, {735, 150}, {895, 150}};
constexpr ButtonPlace kPlaybackButtons[] = {{35, 145},  {190, 100}, {300, 120}, {430, 180},
                                            {620, 160}, {790, 150}, {950, 95}};

// The button of a row that a press at x belongs to: the first whose right edge lies beyond x. A
// press in the gap after a button counts for that button, one left of the row for the first and
// one right of the row for the last.
template <std::size_t N> int buttonAt(const ButtonPlace (&row)[N], float x) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (x < row[i].x + row[i].width) return static_cast<int>(i);
    return static_cast<int>(N - 1);
}

struct DesignPoint {
    float x;
    float y;
};

struct Rect {
    float x;
    float y;
    float width;
    float height;

    bool contains(float px, float py) const {
        return px >= x && px <= x + width && py >= y && py <= y + height;
    }
};

// Where the design space is drawn in a window, in pixels. A window of the design's proportions
// (give or take the pixel a host rounds to) is filled, each axis scaled by its own factor. Any
// other window (a host that ignores the aspect ratio the editor asks for) gets the design at one
// scale, the smaller of the two, centred, so knobs stay round and text keeps its shape; the
// background fills the margins.
struct DesignTransform {
    double offsetX;
    double offsetY;
    double width; // the drawn area
    double height;
};
DesignTransform designTransform(double windowWidth, double windowHeight);

// A window position in pixels, in design units for a window of the given size (through the same
// transform as the drawing).
DesignPoint toDesign(double x, double y, double windowWidth, double windowHeight);
bool insideDesign(float x, float y);

// The window in pixels: it opens at 900 x 650 times the screen's scale factor and can be made no
// smaller than 720 x 520 times it, both of the design space's aspect ratio.
constexpr unsigned kDefaultWindowWidth = 900;
constexpr unsigned kDefaultWindowHeight = 650;
constexpr unsigned kMinimumWindowWidth = 720;
constexpr unsigned kMinimumWindowHeight = 520;
struct WindowSize {
    unsigned width;
    unsigned height;
};
// A scale below 1 or not finite counts as 1.
WindowSize defaultWindowSize(double scale);
WindowSize minimumWindowSize(double scale);

struct KnobSpec {
    int parameter;
    float centreX;
    const char* caption;
};
constexpr int kKnobCount = 5;
extern const KnobSpec kKnobs[kKnobCount];

// Index into kKnobs of the knob whose hit circle holds the point, in table order; -1 for none.
int knobAt(float x, float y);

// Arcs of one knob, in NanoVG angles (0 points right, growing clockwise on screen).
struct KnobArc {
    float trackStart;
    float trackEnd;
    float valueEnd;
    bool hasValue; // false at the minimum: only the track is drawn
};
KnobArc knobArc(int parameter, float value);

// The pitch band and the beat span shared by the two note views.
struct PitchRange {
    int32_t low;
    int32_t high;
};
PitchRange viewPitchRange(const Phrase& sourceView, const Phrase& resultView);
double viewSpanBeats(const Phrase& sourceView, const Phrase& resultView);

struct ViewScale {
    PitchRange pitches;
    double spanBeats;
    double rowHeight;
};
ViewScale viewScale(const Phrase& sourceView, const Phrase& resultView);

double xToBeat(float x, double spanBeats);

// The rectangle painted for a note in the view whose top edge is at `top`, cut at the right edge.
Rect noteRect(const Note& note, const ViewScale& scale, float top);
// The area of the source view in which a press toggles the note: a little larger than the paint.
Rect noteHitBox(const Note& note, const ViewScale& scale);

// The band shown while a section is dragged in the source view.
Rect sectionBand(float startX, float endX);

// x of the playhead for the `position` parameter (0..100).
float playheadX(float position);

} // namespace brinmoor
