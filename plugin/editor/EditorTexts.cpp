#include "EditorTexts.h"

#include "StatusCode.h"

#include <algorithm>
#include <cstdio>

namespace brinmoor {

namespace {

const char* const kKeyNames[] = {"Do",  "Do#", "Re",   "Re#", "Mi",  "Fa",
                                 "Fa#", "Sol", "Sol#", "La",  "La#", "Si"};
const char* const kScaleNames[] = {"Mayor", "Menor natural", "Dorica", "Pentatonica menor"};
const char* const kStyleNames[] = {"Sencilla", "Ritmica", "Suave", "Tensa"};
const char* const kSoundNames[] = {"Piano guia", "Pluck", "Seno suave"};
const char* const kVariantCaptions[] = {"ORIGINAL", "1 / CERCANA", "2 / ALTERNATIVA", "3 / EXPLORAR"};
const char* const kExportCaptions[] = {"TODO", "SOLO MELODIA", "SOLO ACORDES"};

// Host automation can deliver any float; a name lookup must never leave its table. The test is
// written so that NaN, which every comparison rejects, lands on the first entry rather than
// reaching the cast (undefined for NaN).
template <std::size_t N> const char* entry(const char* const (&table)[N], float value) {
    if (!(value > 0.0f)) return table[0];
    if (value >= static_cast<float>(N - 1)) return table[N - 1];
    return table[static_cast<std::size_t>(value)];
}

std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

} // namespace

const char* keyName(float value) {
    return entry(kKeyNames, value);
}
const char* scaleName(float value) {
    return entry(kScaleNames, value);
}
const char* styleName(float value) {
    return entry(kStyleNames, value);
}
const char* soundName(float value) {
    return entry(kSoundNames, value);
}
const char* variantCaption(float value) {
    return entry(kVariantCaptions, value);
}
const char* exportCaption(int32_t mode) {
    return entry(kExportCaptions, static_cast<float>(mode));
}

std::vector<ButtonFace> rowFaces(const EditorState& s, ButtonRow row) {
    switch (row) {
    case ButtonRow::Source: {
        const float y = kRowSourceY;
        return {
            {35, y, 145, "IMPORTAR .MID", false},
            {190, y, 150, s.isOn(kRecord) ? "DETENER GRABACION" : "GRABAR MIDI", s.isOn(kRecord)},
            {350, y, 110, keyName(s.param(kKey)), false},
            {470, y, 180, scaleName(s.param(kScale)), false},
            {660, y, 165, s.isOn(kChords) ? "ACORDES: SI" : "ACORDES: NO", s.isOn(kChords)},
            {835, y, 210, "GENERAR 3 PROPUESTAS", true},
        };
    }
    case ButtonRow::Settings: {
        const float y = kRowSettingsY;
        return {
            {35, y, 175, std::string("ESTILO: ") + styleName(s.param(kStyle)), false},
            {220, y, 150, format("TEMPO %.0f BPM", s.param(kTempo)), false},
            {380, y, 190, soundName(s.param(kSound)), false},
            {580, y, 145, "OTRA VARIANTE", false},
            {735, y, 150, s.sectionMode ? "ARRASTRA TRAMO" : "BLOQUEAR TRAMO", s.sectionMode},
            {895, y, 150, "DESBLOQUEAR TODO", false},
        };
    }
    case ButtonRow::Variants: {
        std::vector<ButtonFace> faces;
        const float selected = s.param(kVariation);
        for (int i = 0; i < 4; ++i)
            faces.push_back({kVariantLeft + kVariantPitch * static_cast<float>(i), kRowVariantsY, 247,
                             variantCaption(static_cast<float>(i)),
                             selected >= static_cast<float>(i) && selected < static_cast<float>(i + 1)});
        return faces;
    }
    case ButtonRow::Playback: {
        const float y = kRowPlaybackY;
        return {
            {35, y, 145, s.isOn(kPlay) ? "PAUSAR" : "ESCUCHAR", s.isOn(kPlay)},
            {190, y, 100, "INICIO", false},
            {300, y, 120, s.isOn(kLoop) ? "REPETIR: SI" : "REPETIR: NO", s.isOn(kLoop)},
            {430, y, 180, std::string("EXPORTAR: ") + exportCaption(s.exportMode), false},
            {620, y, 160, "GUARDAR .MID", true},
            {790, y, 150, format("ESCUCHA %+.0f dB", s.param(kLevel)), false},
            {950, y, 95, s.isOn(kBypass) ? "MUDO" : "SONIDO", s.isOn(kBypass)},
        };
    }
    }
    return {};
}

std::string knobValueText(float value) {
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
    if (s.pendingChanges && s.param(kVariation) > 0.0f) return {kPendingText, true};
    // Saved without a dialog: the user has to be told where.
    if (!s.exportedWithoutDialog.empty() && s.processorStatus == kStatusExported)
        return {"MIDI exportado en " + s.exportedWithoutDialog + ". Arrastralo a tu instrumento en el DAW.",
                s.pendingChanges};
    return {s.statusMessage, s.pendingChanges};
}

} // namespace brinmoor
