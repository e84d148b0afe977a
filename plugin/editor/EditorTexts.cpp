// SPDX-License-Identifier: ISC
#include "EditorTexts.h"

#include "Limits.h"
#include "StatusCode.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace brinmoor {

namespace {

// Indexed by exportMode, in the order the mode cycles: 0, 1, 2.
const char* const kExportCaptions[] = {"TODO", "SOLO MELODIA", "SOLO ACORDES"};

// One row of kSourceButtons, kSettingsButtons or kPlaybackButtons at its height.
struct Row {
    // Indexed by the row's button constants. Each place gives a column x and width, and the Row
    // adds the y.
    const ButtonPlace* places;
    float y;
    ButtonFace face(int button, std::string caption, bool active) const {
        return {places[button].x, y, places[button].width, std::move(caption), active};
    }
};

// Output longer than 63 characters is cut off by snprintf. pattern must take exactly one double.
std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

} // namespace

// The export mode arrives from the editor's own state; held at the table's ends all the same.
const char* exportCaption(int32_t mode) {
    const int32_t last = static_cast<int32_t>(std::size(kExportCaptions)) - 1;
    return kExportCaptions[std::clamp(mode, 0, last)];
}

std::vector<ButtonFace> rowFaces(const EditorState& s, ButtonRow row) {
    switch (row) {
    case ButtonRow::Source: {
        const Row r{kSourceButtons, kRowSourceY};
        // GENERAR and, in the playback row, GUARDAR are always drawn lit.
        return {
            r.face(kImportButton, "IMPORTAR .MID", false),
            r.face(kRecordButton, s.isOn(kRecord) ? "DETENER GRABACION" : "GRABAR MIDI", s.isOn(kRecord)),
            r.face(kKeyButton, keyName(s.param(kKey)), false),
            r.face(kScaleButton, scaleName(s.param(kScale)), false),
            r.face(kChordsButton, s.isOn(kChords) ? "ACORDES: SI" : "ACORDES: NO", s.isOn(kChords)),
            r.face(kGenerateButton, "GENERAR 3 PROPUESTAS", true),
        };
    }
    case ButtonRow::Settings: {
        const Row r{kSettingsButtons, kRowSettingsY};
        return {
            r.face(kStyleButton, std::string("ESTILO: ") + styleName(s.param(kStyle)), false),
            r.face(kTempoButton, format("TEMPO %.0f BPM", s.param(kTempo)), false),
            r.face(kSoundButton, soundName(s.param(kSound)), false),
            r.face(kOtherVariantButton, "OTRA VARIANTE", false),
            r.face(kSectionButton, s.sectionMode ? "ARRASTRA TRAMO" : "BLOQUEAR TRAMO", s.sectionMode),
            r.face(kUnlockAllButton, "DESBLOQUEAR TODO", false),
        };
    }
    case ButtonRow::Variants: {
        std::vector<ButtonFace> faces;
        // Variant i is lit when the selection lies in [i, i + 1), so 1.4 lights variant 1.
        const float selected = s.param(kVariation);
        for (int i = 0; i < kVariantCount; ++i)
            faces.push_back({kVariantLeft + kVariantPitch * static_cast<float>(i), kRowVariantsY,
                             kVariantWidth, variantCaption(static_cast<float>(i)),
                             selected >= static_cast<float>(i) && selected < static_cast<float>(i + 1)});
        return faces;
    }
    case ButtonRow::Playback: {
        const Row r{kPlaybackButtons, kRowPlaybackY};
        return {
            r.face(kPlayButton, s.isOn(kPlay) ? "PAUSAR" : "ESCUCHAR", s.isOn(kPlay)),
            r.face(kRewindButton, "INICIO", false),
            r.face(kLoopButton, s.isOn(kLoop) ? "REPETIR: SI" : "REPETIR: NO", s.isOn(kLoop)),
            r.face(kExportModeButton, std::string("EXPORTAR: ") + exportCaption(s.exportMode), false),
            r.face(kSaveButton, "GUARDAR .MID", true),
            r.face(kLevelButton, format("ESCUCHA %+.0f dB", s.param(kLevel)), false),
            r.face(kBypassButton, s.isOn(kBypass) ? "MUDO" : "SONIDO", s.isOn(kBypass)),
        };
    }
    }
    // Reached only for a row value outside the enum.
    return {};
}

std::string knobValueText(float value) {
    // %.0f rounds, so 49.6 reads "50%".
    return format("%.0f%%", value);
}

std::string sourceViewTitle(const EditorState& s) {
    return "TU ORIGINAL / clic en una nota para bloquearla / verde = protegida (" +
           std::to_string(s.lockedNoteIds.size()) + ")";
}

std::string resultViewTitle(const EditorState& s) {
    return format("RESULTADO / azul: melodia / violeta: acordes nuevos / %.0f%%", s.param(kPosition));
}

StatusLine statusLine(const EditorState& s) {
    // Pending settings override every other message once a variant above 0 is selected. With
    // variant 0 they only tint the line.
    if (s.pendingChanges && s.param(kVariation) > 0.0f) return {kPendingText, true};
    // Saved without a dialog: the user has to be told where.
    if (!s.exportedWithoutDialog.empty() && s.processorStatus == kStatusExported)
        return {"MIDI exportado en " + s.exportedWithoutDialog + ". Arrastralo a tu instrumento en el DAW.",
                s.pendingChanges};
    // Otherwise the message last set by the editor or the info text is shown, coloured by
    // pendingChanges.
    return {s.statusMessage, s.pendingChanges};
}

} // namespace brinmoor
