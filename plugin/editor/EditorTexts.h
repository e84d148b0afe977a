// SPDX-License-Identifier: ISC
#pragma once

#include "BrinmoorVersion.h"
#include "EditorGeometry.h"
#include "EditorState.h"
#include "ParameterLabels.h"

#include <string>
#include <vector>

namespace brinmoor {

// One button as painted: its rectangle (height kButtonHeight), caption and whether it is lit.
struct ButtonFace {
    float x;
    float y;
    float width;
    std::string caption;
    bool active;
};

enum class ButtonRow { Source, Settings, Variants, Playback };

// The buttons of one row, left to right, as the state shows them.
std::vector<ButtonFace> rowFaces(const EditorState& state, ButtonRow row);

// keyName, scaleName, styleName, soundName and variantCaption: ParameterLabels.h.
// The caption of an export mode 0..2; modes outside are held at the ends.
const char* exportCaption(int32_t mode);

std::string knobValueText(float value);
std::string sourceViewTitle(const EditorState& state);
std::string resultViewTitle(const EditorState& state);

constexpr const char* kPendingText = "Ajustes pendientes: pulsa GENERAR para actualizar las propuestas.";

// The status line: its text and whether it is drawn in the lock colour (settings pending).
struct StatusLine {
    std::string text;
    bool pending;
};
StatusLine statusLine(const EditorState& state);

// Fixed texts of the header and the footer.
constexpr const char* kTitleText = "Brinmoor Assistant";
constexpr const char* kSubtitleText = "TU IDEA / NOTAS Y ACORDES / MIDI";
constexpr const char* kVersionText = BRINMOOR_VERSION_STRING " BETA";
constexpr const char* kFooterText =
    "Instrumento MIDI: no se inserta como reverb. Usa un sonido guia y exporta las "
    "notas a tu instrumento favorito.";

} // namespace brinmoor
