// SPDX-License-Identifier: ISC
// What every button, knob, title and the status line show for a given editor state.

#include "EditorTexts.h"
#include "EditorController.h"
#include "Music.h"
#include "RecordingLink.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Expected x, width, caption and lit state of one button. y is the same for the whole row and is
// checked separately.
struct FaceRow {
    float x;
    float width;
    std::string caption;
    bool active;
};

// The ASSERT on the count returns from this helper only, so the calling test goes on with its
// other rows.
void expectRow(const EditorState& state, ButtonRow row, float y, const std::vector<FaceRow>& expected) {
    const std::vector<ButtonFace> faces = rowFaces(state, row);
    ASSERT_EQ(faces.size(), expected.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        EXPECT_FLOAT_EQ(faces[i].x, expected[i].x) << expected[i].caption;
        EXPECT_FLOAT_EQ(faces[i].y, y) << expected[i].caption;
        EXPECT_FLOAT_EQ(faces[i].width, expected[i].width) << expected[i].caption;
        EXPECT_EQ(faces[i].caption, expected[i].caption);
        EXPECT_EQ(faces[i].active, expected[i].active) << expected[i].caption;
    }
}

class EditorTexts : public ::testing::Test {
  protected:
    RecordingLink link;
    EditorController editor{link};
    const EditorState& state = editor.state();
};

// The row tops are 110, 300, 610 and 660. The four variants are 247 wide and spaced by 10, so each
// starts 257 after the last: 35, then 292, then 549, then 806. Generate, original, repeat and save
// are lit by default.
TEST_F(EditorTexts, AFreshWindowShowsTheDefaults) {
    expectRow(state, ButtonRow::Source, 110,
              {{35, 145, "IMPORTAR .MID", false},
               {190, 150, "GRABAR MIDI", false},
               {350, 110, "Do", false},
               {470, 180, "Menor natural", false},
               {660, 165, "ACORDES: NO", false},
               {835, 210, "GENERAR 3 PROPUESTAS", true}});
    expectRow(state, ButtonRow::Settings, 300,
              {{35, 175, "ESTILO: Sencilla", false},
               {220, 150, "TEMPO 100 BPM", false},
               {380, 190, "Piano guia", false},
               {580, 145, "OTRA VARIANTE", false},
               {735, 150, "BLOQUEAR TRAMO", false},
               {895, 150, "DESBLOQUEAR TODO", false}});
    expectRow(state, ButtonRow::Variants, 610,
              {{35, 247, "ORIGINAL", true},
               {292, 247, "1 / CERCANA", false},
               {549, 247, "2 / ALTERNATIVA", false},
               {806, 247, "3 / EXPLORAR", false}});
    expectRow(state, ButtonRow::Playback, 660,
              {{35, 145, "ESCUCHAR", false},
               {190, 100, "INICIO", false},
               {300, 120, "REPETIR: SI", true},
               {430, 180, "EXPORTAR: TODO", false},
               {620, 160, "GUARDAR .MID", true},
               {790, 150, "ESCUCHA -12 dB", false},
               {950, 95, "SONIDO", false}});
    EXPECT_EQ(sourceViewTitle(state),
              "TU ORIGINAL / clic en una nota para bloquearla / verde = protegida (0)");
    EXPECT_EQ(resultViewTitle(state), "RESULTADO / azul: melodia / violeta: acordes nuevos / 0%");
    EXPECT_EQ(knobValueText(state.param(kQuantize)), "70%");
}

// Each case starts from a fresh controller, so only one value differs from the defaults. A tempo
// of 87.4 shows as 87.
TEST_F(EditorTexts, SwitchedOnControlsChangeCaptionAndLight) {
    const struct {
        int parameter;
        float value;
        ButtonRow row;
        std::size_t button;
        const char* caption;
        bool active;
    } cases[] = {
        {kRecord, 1, ButtonRow::Source, 1, "DETENER GRABACION", true},
        {kChords, 1, ButtonRow::Source, 4, "ACORDES: SI", true},
        {kPlay, 1, ButtonRow::Playback, 0, "PAUSAR", true},
        {kLoop, 0, ButtonRow::Playback, 2, "REPETIR: NO", false},
        {kBypass, 1, ButtonRow::Playback, 6, "MUDO", true},
        {kKey, 11, ButtonRow::Source, 2, "Si", false},
        {kKey, 6, ButtonRow::Source, 2, "Fa#", false},
        {kScale, 3, ButtonRow::Source, 3, "Pentatonica menor", false},
        {kStyle, 2, ButtonRow::Settings, 0, "ESTILO: Suave", false},
        {kTempo, 87.4f, ButtonRow::Settings, 1, "TEMPO 87 BPM", false},
        {kSound, 2, ButtonRow::Settings, 2, "Seno suave", false},
        {kLevel, 0, ButtonRow::Playback, 5, "ESCUCHA +0 dB", false},
        {kLevel, -36, ButtonRow::Playback, 5, "ESCUCHA -36 dB", false},
    };
    for (const auto& c : cases) {
        RecordingLink other;
        EditorController fresh(other);
        fresh.parameterChanged(static_cast<uint32_t>(c.parameter), c.value);
        const ButtonFace face = rowFaces(fresh.state(), c.row)[c.button];
        EXPECT_EQ(face.caption, c.caption);
        EXPECT_EQ(face.active, c.active) << c.caption;
    }
}

TEST_F(EditorTexts, OnlyTheSelectedVariantIsLit) {
    // One controller is reused for all four selections, so each one must also switch off the one
    // before it.
    for (int selected = 0; selected < 4; ++selected) {
        editor.parameterChanged(kVariation, static_cast<float>(selected));
        const std::vector<ButtonFace> faces = rowFaces(state, ButtonRow::Variants);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(faces[static_cast<std::size_t>(i)].active, i == selected) << "variant " << selected;
    }
}

TEST_F(EditorTexts, SectionArmingAndExportModeShowOnTheirButtons) {
    // Arming the section lock changes both the caption and the light of the fifth Settings button.
    editor.press(MouseButton::Left, 800, 316); // BLOQUEAR TRAMO
    EXPECT_EQ(rowFaces(state, ButtonRow::Settings)[4].caption, "ARRASTRA TRAMO");
    EXPECT_TRUE(rowFaces(state, ButtonRow::Settings)[4].active);

    const char* captions[] = {"EXPORTAR: SOLO MELODIA", "EXPORTAR: SOLO ACORDES", "EXPORTAR: TODO"};
    for (const char* caption : captions) {
        // Three presses cycle through the three export modes and end back on the default caption.
        editor.press(MouseButton::Left, 500, 676);
        EXPECT_EQ(rowFaces(state, ButtonRow::Playback)[3].caption, caption);
    }
}

TEST_F(EditorTexts, TitlesCountLocksAndShowThePosition) {
    editor.parameterChanged(kPosition, 37);
    EXPECT_EQ(resultViewTitle(state), "RESULTADO / azul: melodia / violeta: acordes nuevos / 37%");
    // The title counts the locked notes: 2 of the three shown.
    showPhrase(editor, link, phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 1, G4}}), {0, 2});
    EXPECT_EQ(sourceViewTitle(state),
              "TU ORIGINAL / clic en una nota para bloquearla / verde = protegida (2)");
}

TEST_F(EditorTexts, StatusLineShowsPendingAdjustmentsOnlyOverAProposal) {
    EXPECT_EQ(statusLine(state).text, "Importa .mid o graba tu teclado MIDI. No importa WAV.");
    EXPECT_TRUE(statusLine(state).pending) << "a fresh window has pending settings, in the lock colour";

    // A variant change alone makes the line show the pending-adjustments text in place of the
    // initial message.
    editor.parameterChanged(kVariation, 2);
    EXPECT_EQ(statusLine(state).text, "Ajustes pendientes: pulsa GENERAR para actualizar las propuestas.");
    EXPECT_TRUE(statusLine(state).pending);

    InfoFields ready;
    ready.status = 3;
    ready.tempo = 100;
    ready.message = "Propuestas listas.";
    link.info = buildInfoText(ready);
    // The message comes from an info text with status 3 and default fields.
    pollOnce(editor);
    EXPECT_EQ(statusLine(state).text, " Propuestas listas.") << "the message keeps its separating space";
    EXPECT_FALSE(statusLine(state).pending) << "nothing pending: dim colour";
}

TEST_F(EditorTexts, NameTablesHoldOutOfRangeValuesAtTheirEnds) {
    // Out-of-range and non-finite values are pulled to the first or last name. Scale 1.9 gives the
    // same name as scale 1, and variant 3.5 gives variant 3's caption.
    EXPECT_STREQ(keyName(-3), "Do");
    EXPECT_STREQ(keyName(40), "Si");
    EXPECT_STREQ(scaleName(1.9f), "Menor natural");
    EXPECT_STREQ(soundName(7), "Seno suave");
    EXPECT_STREQ(variantCaption(3.5f), "3 / EXPLORAR");
    EXPECT_STREQ(exportCaption(2), "SOLO ACORDES");
    EXPECT_STREQ(keyName(std::numeric_limits<float>::quiet_NaN()), "Do");
    EXPECT_STREQ(styleName(std::numeric_limits<float>::infinity()), "Tensa");
    EXPECT_STREQ(soundName(-std::numeric_limits<float>::infinity()), "Piano guia");
}

} // namespace
