// SPDX-License-Identifier: ISC
// "IMPORTAR .MID" and "GUARDAR .MID" where the framework has no dialog to show: the desktop's
// dialog program, polled from the idle callback, and with none installed an export saved in the
// user's music folder and named in the status line. No click ever ends in silence.

#include "EditorController.h"
#include "EditorTexts.h"
#include "ExportNames.h"
#include "RecordingLink.h"
#include "StateTexts.h"
#include "StatusCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Press points on the editor: the import button, the save button, and at x 500 on the save row the
// export mode button.
constexpr float kImportX = 100, kImportY = 126, kSaveX = 700, kSaveY = 676, kModeX = 500;
// The folder the fallback export is expected to create and write into.
const std::string kDefaultFolder = "/home/ana/Musica/Brinmoor Assistant";

class DialogFallback : public ::testing::Test {
  protected:
    // Each test starts without the framework's dialog and with a source file, so suggested and
    // fallback names begin with its stem "tema".
    DialogFallback() {
        link.frameworkHasDialog = false;
        link.source = "/home/ana/ideas/tema.mid";
    }

    void clickSave() { editor.press(MouseButton::Left, kSaveX, kSaveY); }
    void clickImport() { editor.press(MouseButton::Left, kImportX, kImportY); }

    // The processor's answer to an export, as the next poll reads it.
    void processorReports(int32_t status, const char* message) {
        // Tempo is fixed at 100; only the status and the message differ between reports.
        InfoFields f;
        f.status = status;
        f.tempo = 100;
        f.message = message;
        link.info = buildInfoText(f);
        // One poll carries the new info text into the editor's state.
        pollOnce(editor);
    }

    // Compared with statusMessage to tell whether the line shows the processor's text as is or
    // with the file's path added.
    std::string statusText() const { return statusLine(editor.state()).text; }

    RecordingLink link;
    EditorController editor{link};
};

TEST_F(DialogFallback, TheFrameworksDialogComesFirst) {
    link.frameworkHasDialog = true;
    clickSave();
    clickImport();
    // Both clicks open the framework's dialog, so no program is asked and nothing is sent.
    EXPECT_EQ(link.dialogs.size(), 2u);
    EXPECT_TRUE(link.programRequests.empty());
    EXPECT_TRUE(link.states.empty());
}

TEST_F(DialogFallback, TheDialogProgramIsAskedWithTitleFolderAndASuggestedName) {
    link.programStart = DialogProgramStart::Started;
    // Melody-only mode with variation 2 gives the suggested name "tema-alternativa-melodia.mid".
    editor.press(MouseButton::Left, kModeX, kSaveY); // EXPORTAR: SOLO MELODIA
    editor.setParameterFromEditor(kVariation, 2);
    clickSave();
    clickImport();
    ASSERT_EQ(link.programRequests.size(), 2u);
    const DialogProgramRequest& save = link.programRequests[0];
    EXPECT_TRUE(save.saving);
    EXPECT_EQ(save.title, "Exportar MIDI (.mid)");
    // The save dialog starts in the source file's folder.
    EXPECT_EQ(save.startFolder, "/home/ana/ideas");
    EXPECT_EQ(save.suggestedName, "tema-alternativa-melodia.mid");
    const DialogProgramRequest& open = link.programRequests[1];
    EXPECT_FALSE(open.saving);
    EXPECT_EQ(open.title, "Importar MIDI (.mid)");
    EXPECT_TRUE(link.states.empty()) << "nothing is sent before the user answers";
}

TEST_F(DialogFallback, ARecordedPhraseStartsInTheMusicFolderWhenThereIsOne) {
    link.programStart = DialogProgramStart::Started;
    // With no source the export is a recorded phrase, suggested as "grabacion-original.mid".
    link.source.clear();
    clickSave();
    // takenNames stands for what exists on disk: the first click saw no music folder and offered
    // none, the second sees it and starts there.
    link.takenNames.insert(link.music);
    clickSave();
    EXPECT_EQ(link.programRequests[0].startFolder, "") << "a music folder that does not exist is not offered";
    EXPECT_EQ(link.programRequests[1].startFolder, link.music);
    EXPECT_EQ(link.programRequests[1].suggestedName, "grabacion-original.mid");
}

// Each answer of the dialog program, read on the next idle call.
TEST_F(DialogFallback, TheDialogProgramsAnswerIsPolledFromIdle) {
    const struct {
        bool saving;
        DialogOutcome outcome;
        const char* answer;
        std::vector<SentState> sent;
        const char* message;
    } cases[] = {
        {true, DialogOutcome::Chosen, "/home/ana/OUT2.MID", {{"export", "0|/home/ana/OUT2.MID"}}, nullptr},
        {true, DialogOutcome::Chosen, "/home/ana/salida", {{"export", "0|/home/ana/salida.mid"}}, nullptr},
        {false,
         DialogOutcome::Chosen,
         "/home/ana/otra idea.MID",
         {{"source", "/home/ana/otra idea.MID"}},
         nullptr},
        {true, DialogOutcome::Cancelled, "", {}, nullptr},
        {false, DialogOutcome::Cancelled, "", {}, nullptr},
        {true, DialogOutcome::Failed, "", {}, kDialogClosedText},
    };
    for (const auto& c : cases) {
        // A fresh link and controller per case keep poll counts and sent states from mixing
        // between cases.
        RecordingLink recorder;
        recorder.frameworkHasDialog = false;
        recorder.programStart = DialogProgramStart::Started;
        EditorController fresh(recorder);
        fresh.press(MouseButton::Left, c.saving ? kSaveX : kImportX, c.saving ? kSaveY : kImportY);
        // While the program runs, each idle call polls it once and sends nothing.
        for (int tick = 0; tick < 5; ++tick)
            fresh.idle();
        EXPECT_EQ(recorder.programPolls, 5) << "polled on every idle call while open";
        EXPECT_TRUE(recorder.states.empty());

        // Saving "salida" gains ".mid" while "OUT2.MID" is kept as typed, an import sends the
        // chosen path as "source", a cancel sends nothing, and a failure shows kDialogClosedText.
        recorder.programOutcome = c.outcome;
        recorder.programAnswer = c.answer;
        fresh.idle();
        EXPECT_EQ(recorder.states, c.sent) << c.answer;
        if (c.message != nullptr) {
            EXPECT_EQ(fresh.state().statusMessage, c.message);
        }
        fresh.idle();
        // The idle call after the answer does not poll, so the count stays at 6.
        EXPECT_EQ(recorder.programPolls, 6) << "a closed dialog is not polled again";
    }
}

TEST_F(DialogFallback, ADialogProgramThatCannotStartIsReported) {
    link.programStart = DialogProgramStart::Failed;
    for (const bool saving : {true, false}) {
        // forget clears what the earlier round recorded, so the checks see only this click.
        link.forget();
        if (saving)
            clickSave();
        else
            clickImport();
        EXPECT_EQ(editor.state().statusMessage, kDialogFailedText);
        EXPECT_TRUE(link.states.empty());
        // A repaint shows the failure message at once.
        EXPECT_GT(link.repaints, 0);
    }
}

TEST_F(DialogFallback, ImportWithNoDialogAtAllSaysSo) {
    // Import has no folder to fall back on, so with the fixture's defaults it ends in
    // kDialogFailedText.
    clickImport();
    EXPECT_EQ(editor.state().statusMessage, kDialogFailedText);
    EXPECT_TRUE(link.states.empty());
}

TEST_F(DialogFallback, WithNoDialogProgramTheExportGoesToTheMusicFolder) {
    editor.setParameterFromEditor(kVariation, 1);
    link.forget();
    clickSave();
    // The folder is made before anything is sent, and the export asks for the variation 1 name
    // inside it.
    EXPECT_EQ(link.madeFolders, (std::vector<std::string>{kDefaultFolder}));
    const std::string first = kDefaultFolder + "/tema-cercana.mid";
    EXPECT_EQ(link.states, (std::vector<SentState>{{"export", "0|" + first}}));

    // While the processor writes, the line says what it says; once written, where the file is.
    processorReports(kStatusExporting, "Exportando.");
    // While exporting, the line is the processor's message unchanged.
    EXPECT_EQ(statusText(), editor.state().statusMessage);
    processorReports(kStatusExported, "MIDI exportado. Arrastralo a tu instrumento en el DAW.");
    // Once exported, the file's path is put after "MIDI exportado".
    EXPECT_EQ(statusText(), "MIDI exportado en " + first + ". Arrastralo a tu instrumento en el DAW.");

    // A second click, before or after the first file reached the disk, takes a new name.
    link.forget();
    clickSave();
    // The first name counts as taken from the moment it was sent, so the second click gets "-2".
    const std::string second = kDefaultFolder + "/tema-cercana-2.mid";
    EXPECT_EQ(link.states, (std::vector<SentState>{{"export", "0|" + second}}));
    EXPECT_EQ(statusText(), editor.state().statusMessage)
        << "the new file is not named before the processor wrote it";
    // This message differs from the earlier one only by a trailing space, so the info text is not
    // the same as after the first export; the expected line still ends in "DAW.".
    processorReports(kStatusExported, "MIDI exportado. Arrastralo a tu instrumento en el DAW. ");
    EXPECT_EQ(statusText(), "MIDI exportado en " + second + ". Arrastralo a tu instrumento en el DAW.");

    // A third export finished before the next poll: the processor's text reads as it did after
    // the second, and still the line names the new file.
    link.forget();
    clickSave();
    const std::string third = kDefaultFolder + "/tema-cercana-3.mid";
    EXPECT_EQ(link.states, (std::vector<SentState>{{"export", "0|" + third}}));
    // No new report is made: the info text reads as after the second export, yet the line names
    // the third file.
    pollOnce(editor);
    EXPECT_EQ(statusText(), "MIDI exportado en " + third + ". Arrastralo a tu instrumento en el DAW.");

    // Names taken on the disk are skipped too.
    link.takenNames.insert(kDefaultFolder + "/tema-cercana-3.mid");
    link.forget();
    clickSave();
    EXPECT_EQ(link.states,
              (std::vector<SentState>{{"export", "0|" + kDefaultFolder + "/tema-cercana-4.mid"}}));
}

TEST_F(DialogFallback, AFailedExportIsShownAsTheProcessorSaysIt) {
    clickSave();
    // A failure report is shown exactly as the processor wrote it.
    processorReports(kStatusFailed, "Genera de nuevo antes de exportar la propuesta.");
    EXPECT_EQ(statusText(), editor.state().statusMessage);
    EXPECT_NE(statusText().find("Genera de nuevo"), std::string::npos);
}

TEST_F(DialogFallback, AnExportThroughADialogIsNotNamedAfterAnEarlierOne) {
    clickSave();
    processorReports(kStatusExported, "MIDI exportado. Arrastralo a tu instrumento en el DAW.");
    // After a fallback export has named its file, an export through the framework's dialog shows
    // the processor's text alone, without that earlier path.
    link.frameworkHasDialog = true;
    clickSave();
    editor.fileSelected("/home/ana/elegido.mid");
    processorReports(kStatusExported, "MIDI exportado. Arrastralo a tu instrumento en el DAW. ");
    EXPECT_EQ(statusText(), editor.state().statusMessage);
}

TEST_F(DialogFallback, AMusicFolderThatCannotBeMadeIsReported) {
    // Without a folder nothing is sent, and the message ends with the folder's path and a period.
    link.foldersCanBeMade = false;
    clickSave();
    EXPECT_TRUE(link.states.empty());
    EXPECT_EQ(editor.state().statusMessage, std::string(kNoExportFolderText) + kDefaultFolder + ".");
}

// A dialog confirms replacing the name typed; the one with ".mid" added may be another file.
TEST_F(DialogFallback, ANameTypedWithoutExtensionNeverReplacesItsMidFileUnasked) {
    link.frameworkHasDialog = true;
    link.takenNames = {"/home/ana/tema.mid"};
    const struct {
        const char* chosen;
        std::vector<SentState> sent;
    } cases[] = {
        {"/home/ana/tema", {}},
        {"/home/ana/tema.mid", {{"export", "0|/home/ana/tema.mid"}}},
        {"/home/ana/nuevo", {{"export", "0|/home/ana/nuevo.mid"}}},
    };
    // "tema" would become tema.mid, which exists and was not the name confirmed, so nothing is
    // sent and the user is told to type the extension; "tema.mid" typed in full is sent, and
    // "nuevo" gets ".mid" because nuevo.mid does not exist.
    for (const auto& c : cases) {
        link.forget();
        clickSave();
        editor.fileSelected(c.chosen);
        EXPECT_EQ(link.states, c.sent) << c.chosen;
        if (c.sent.empty()) {
            EXPECT_EQ(editor.state().statusMessage,
                      "Ya existe tema.mid: escribe el nombre con .mid para reemplazarlo.");
        }
    }
}

} // namespace
