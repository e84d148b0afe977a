// SPDX-License-Identifier: ISC
#include "BrinmoorUI.h"

#include <algorithm>
#include <string>

START_NAMESPACE_DISTRHO

using namespace brinmoor;

namespace {

// Every drawText call uses this face, which onNanoDisplay selects once per frame after setting the
// transform; drawText itself never sets a font.
constexpr const char* kFontName = NANOVG_DEJAVU_SANS_TTF;
// The logo's origin and scale are in design units. At 0.28 the stem's top (y 0) lands at 27 and
// the head's lowest points (y 216) at about 27 + 60.5 = 87.5, just above the separator at y 95.
// The stem's right edge (x 125) lands at about 47 + 35 = 82, left of the title at x 100.
constexpr float kLogoOriginX = 47.0f;
constexpr float kLogoOriginY = 27.0f;
constexpr float kLogoScale = 0.28f;

// The logo mark in its own units: a note stem with a flag over a slanted note head.
constexpr float kLogoStem[][2] = {{64, 0}, {125, 38}, {125, 78}, {84, 56}, {84, 176}, {64, 176}};
// Both shapes must keep exactly six points, because drawLogo's polygon lambda takes a six-point
// array and loops to 6.
constexpr float kLogoHead[][2] = {{-14, 198}, {22, 160}, {80, 160}, {84, 176}, {48, 216}, {-10, 216}};

} // namespace

// Size, alignment and colour are set on every call because NanoVG keeps them between calls, so a
// caller never inherits the previous text's style. The null end pointer draws the string up to its
// terminator.
void BrinmoorUI::drawText(float x, float y, float size, int align, const Rgb& colour, const char* text) {
    fontSize(size);
    textAlign(align);
    fillColor(colour.r, colour.g, colour.b);
    NanoVG::text(x, y, text, nullptr);
}

// Painting runs back to front, so a later call covers an earlier one where they overlap. The outer
// save/restore keeps the design transform from piling up across frames.
void BrinmoorUI::onNanoDisplay() {
    const EditorState& s = controller.state();
    save();
    // The whole window first: the margins of a design drawn at one scale show the background.
    beginPath();
    // The background is drawn in window pixels, before any translate or scale, so it covers the
    // margins outside the design area.
    rect(0, 0, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    fillColor(palette::kBackground.r, palette::kBackground.g, palette::kBackground.b);
    fill();

    // designTransform places the design area in the window, and the scale maps kDesignWidth by
    // kDesignHeight onto it. For example, a t.width of twice kDesignWidth makes each design unit
    // two pixels wide. Every coordinate below is in design units.
    const DesignTransform t = designTransform(getWidth(), getHeight());
    translate(static_cast<float>(t.offsetX), static_cast<float>(t.offsetY));
    scale(static_cast<float>(t.width) / kDesignWidth, static_cast<float>(t.height) / kDesignHeight);
    fontFace(kFontName);

    drawLogo();
    drawHeader();

    // Each button row reads its faces from the controller state on every frame, so the buttons
    // need no separate refresh.
    drawButtonRow(ButtonRow::Source);
    for (const KnobSpec& knob : kKnobs)
        drawKnob(knob);
    drawButtonRow(ButtonRow::Settings);

    // The view captions sit at fixed heights 345 and 480, just above their views; their text comes
    // from the state.
    drawText(kViewLeft, 345, fontsize::kCaption, ALIGN_LEFT | ALIGN_MIDDLE, palette::kDim,
             sourceViewTitle(s).c_str());
    // Only the source view colours locked notes, and only the result view gets a playhead; the
    // flag chooses which.
    drawNoteView(kSourceViewTop, s.sourceView, true);
    drawText(kViewLeft, 480, fontsize::kCaption, ALIGN_LEFT | ALIGN_MIDDLE, palette::kDim,
             resultViewTitle(s).c_str());
    drawNoteView(kResultViewTop, s.resultView, false);

    drawButtonRow(ButtonRow::Variants);
    drawButtonRow(ButtonRow::Playback);
    // The status line is clipped to its own box, so a long message cannot spill over the footer
    // below it.
    drawStatusLine();
    drawText(35, 752, fontsize::kSmall, ALIGN_LEFT | ALIGN_MIDDLE, palette::kDim, kFooterText);
    restore();
}

void BrinmoorUI::drawLogo() {
    // save/restore confines the logo's translate and scale to the logo, leaving the design
    // transform for the header.
    save();
    translate(kLogoOriginX, kLogoOriginY);
    scale(kLogoScale, kLogoScale);
    // Taking a reference to a six-point array ties the loop bound to the arrays' size at compile
    // time.
    auto polygon = [this](const float(&points)[6][2], const Rgb& colour) {
        beginPath();
        moveTo(points[0][0], points[0][1]);
        for (int i = 1; i < 6; ++i)
            lineTo(points[i][0], points[i][1]);
        closePath();
        fillColor(colour.r, colour.g, colour.b);
        fill();
    };
    // The stem uses the text colour and the head the accent. The two polygons share the point (84,
    // 176), and the head, drawn second, covers any overlap.
    polygon(kLogoStem, palette::kText);
    polygon(kLogoHead, palette::kAccent);
    restore();
}

void BrinmoorUI::drawHeader() {
    // The version is right-aligned at x 1040, so it ends just inside the separator's right end at
    // 1045.
    drawText(100, 47, fontsize::kTitle, ALIGN_LEFT | ALIGN_MIDDLE, palette::kText, kTitleText);
    drawText(101, 73, fontsize::kSmall, ALIGN_LEFT | ALIGN_MIDDLE, palette::kDim, kSubtitleText);
    drawText(1040, 49, fontsize::kCaption, ALIGN_RIGHT | ALIGN_MIDDLE, palette::kDim, kVersionText);
    // The separator spans 35 to 1045, the same left margin used by the status line and the footer.
    beginPath();
    moveTo(35, 95);
    lineTo(1045, 95);
    strokeColor(palette::kSeparator.r, palette::kSeparator.g, palette::kSeparator.b);
    strokeWidth(1);
    stroke();
}

// The active state changes both the fill and the caption colour, so a selected button reads at a
// glance.
void BrinmoorUI::drawButton(float x, float y, float width, const char* caption, bool active) {
    const Rgb& fillRgb = active ? palette::kActiveButton : palette::kButton;
    beginPath();
    roundedRect(x, y, width, kButtonHeight, kButtonRadius);
    fillColor(fillRgb.r, fillRgb.g, fillRgb.b);
    fill();
    // The caption is centred in the button at x + width / 2 and half the button's height.
    drawText(x + width / 2, y + kButtonHeight / 2, fontsize::kCaption, ALIGN_CENTER | ALIGN_MIDDLE,
             active ? palette::kAccent : palette::kText, caption);
}

void BrinmoorUI::drawButtonRow(ButtonRow row) {
    // rowFaces computes each button's position, width, caption and active state; this loop only
    // paints them. Each caption pointer stays valid while its face lives during the iteration.
    for (const ButtonFace& face : rowFaces(controller.state(), row))
        drawButton(face.x, face.y, face.width, face.caption.c_str(), face.active);
}

void BrinmoorUI::drawKnob(const KnobSpec& knob) {
    // The value is read from the state on every frame, so a parameter change shows at the next
    // repaint.
    const float value = controller.state().param(knob.parameter);
    // knobArc supplies the angles. The full track is drawn first, and the value arc is drawn over
    // it from the same start angle.
    const KnobArc arcs = knobArc(knob.parameter, value);
    // One stroke width serves both arcs; the grid later sets its own width.
    strokeWidth(kKnobStrokeWidth);
    beginPath();
    arc(knob.centreX, kKnobCentreY, kKnobRadius, arcs.trackStart, arcs.trackEnd, CW);
    strokeColor(palette::kKnobTrack.r, palette::kKnobTrack.g, palette::kKnobTrack.b);
    stroke();
    // When hasValue is false only the track is drawn, with no accent arc.
    if (arcs.hasValue) {
        beginPath();
        arc(knob.centreX, kKnobCentreY, kKnobRadius, arcs.trackStart, arcs.valueEnd, CW);
        strokeColor(palette::kAccent.r, palette::kAccent.g, palette::kAccent.b);
        stroke();
    }
    drawText(knob.centreX, kKnobCentreY, fontsize::kKnobValue, ALIGN_CENTER | ALIGN_MIDDLE, palette::kText,
             knobValueText(value).c_str());
    drawText(knob.centreX, kKnobCaptionY, fontsize::kSmall, ALIGN_CENTER | ALIGN_MIDDLE, palette::kDim,
             knob.caption);
}

void BrinmoorUI::drawNoteView(float top, const Phrase& phrase, bool isSource) {
    const EditorState& s = controller.state();
    beginPath();
    roundedRect(kViewLeft, top, kViewWidth, kViewHeight, kButtonRadius);
    fillColor(palette::kViewPanel.r, palette::kViewPanel.g, palette::kViewPanel.b);
    fill();

    strokeWidth(1);
    strokeColor(palette::kGrid.r, palette::kGrid.g, palette::kGrid.b);
    beginPath();
    // The loop draws kViewGridColumns + 1 lines, both edges included. With 4 columns that is five
    // lines at 0, ¼, ½, ¾ and the full width. All the lines go into one path and take one stroke.
    for (int i = 0; i <= kViewGridColumns; ++i) {
        const float x = kViewLeft + kViewWidth * static_cast<float>(i) / kViewGridColumns;
        moveTo(x, top);
        lineTo(x, top + kViewHeight);
    }
    stroke();

    // The scale is computed from both phrases, so the source and result views share one mapping
    // whichever of them is being drawn.
    const ViewScale viewScaling = viewScale(s.sourceView, s.resultView);
    for (const Note& note : phrase.notes) {
        // Source notes are coloured by lock state, looked up by id. Result notes are coloured by
        // whether they are chord notes.
        const Rgb& colour =
            isSource ? (s.lockedNoteIds.count(note.id) != 0 ? palette::kLock : palette::kUnlockedNote)
                     : (note.isChord != 0 ? palette::kChordNote : palette::kAccent);
        const Rect r = noteRect(note, viewScaling, top);
        beginPath();
        roundedRect(r.x, r.y, r.width, r.height, 2);
        fillColor(colour.r, colour.g, colour.b);
        fill();
    }

    // The section band appears only on the source view while a section is being dragged. It is
    // drawn after the notes, in a translucent colour, so the notes still show through.
    if (isSource && s.sectionDragging) {
        const Rect band = sectionBand(s.sectionStartX, s.sectionEndX);
        beginPath();
        rect(band.x, band.y, band.width, band.height);
        fillColor(palette::kSectionBand.r, palette::kSectionBand.g, palette::kSectionBand.b,
                  palette::kSectionBandAlpha);
        fill();
    }
    // The playhead is drawn last, so it stays above the result's notes. Its x comes from the
    // position parameter.
    if (!isSource) {
        const float x = playheadX(s.param(kPosition));
        beginPath();
        moveTo(x, top);
        lineTo(x, top + kViewHeight);
        strokeColor(palette::kText.r, palette::kText.g, palette::kText.b);
        strokeWidth(1);
        stroke();
    }
}

void BrinmoorUI::drawStatusLine() {
    const StatusLine line = statusLine(controller.state());
    // The scissor box is given in design units under the current transform. resetScissor removes
    // it, so later drawing is not clipped.
    scissor(35, 707, 1010, 25);
    drawText(35, 719, fontsize::kCaption, ALIGN_LEFT | ALIGN_MIDDLE,
             line.pending ? palette::kLock : palette::kDim, line.text.c_str());
    resetScissor();
}

END_NAMESPACE_DISTRHO
