// SPDX-License-Identifier: ISC
// Dragging a proposal out of the window: where a drag starts, what it hands over (the very bytes
// the export writes, complete on disk before the drag), the export's refusals, the file's name and
// folder, and which files stay once the drag is over. No window: the platform's drag is recorded.

#include "ProposalDrag.h"
#include "AssistantProcessor.h"
#include "DragFileNames.h"
#include "EditorController.h"
#include "EditorTexts.h"
#include "Music.h"
#include "ParameterTable.h"
#include "RecordingLink.h"
#include "StateTexts.h"
#include "StatusCode.h"
#include "UserError.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with everything in it at the end.
class Scratch {
  public:
    // Tests how a proposal is dragged out of the editor, driving an EditorController through a
    // DragTestLink that records the platform's drag and serves canned export bytes, so no window
    // is needed. A press moved past the link's threshold over the result view or a selector makes
    // the controller ask for the export, write it under a unique name in the link's folder, and
    // start the drag. Idle ticks then poll the drag, and its outcome decides whether the file
    // stays and what the status line says. Each test gets its own Scratch folder, so files left
    // behind can be counted. DragFromProcessor swaps the canned bytes for a real
    // AssistantProcessor and compares the dragged file with the processor's own export.
    Scratch() {
        std::random_device entropy;
        // Up to 100 random names are tried. create_directory returns false for a name that already
        // exists, so a folder left by another run is never taken over.
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / ("brinmoor-drag-" + std::to_string(entropy()));
            if (fs::create_directory(candidate)) path = candidate.generic_string();
        }
        // Without this, path would stay empty and every path built on it would be relative.
        if (path.empty()) throw std::runtime_error("cannot create a scratch folder");
    }
    ~Scratch() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path))
            names.push_back(e.path().filename().string());
        // Sorted so tests can compare against a fixed vector whatever order the directory yields.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string path;
};

std::vector<uint8_t> readFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector.
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The platform's drag and the processor's export as a test sets them. Without a processor the
// export hands over `bytes`, or throws `refusal`.
class DragTestLink : public RecordingLink, public DragLink {
  public:
    // The link serves as its own drag side, so drag calls land in the same object that records
    // everything else.
    DragLink* dragLink() override { return this; }

    std::vector<uint8_t> exportBytes(int variant, int mode) override {
        // Recorded before anything can throw, so tests count asks even when the export refuses. A
        // set processor takes precedence over both refusal and bytes.
        asked.push_back({variant, mode});
        if (processor != nullptr) return processor->exportBytes(variant, mode);
        if (!refusal.empty()) throw UserError(refusal);
        return bytes;
    }
    std::string draggedFolder() override { return folder; }
    DesignPoint dragThreshold() override { return threshold; }
    DragStart startFileDrag(const std::string& path) override {
        started.push_back(path);
        // The file is read at the very moment the drag starts, which is how tests prove the export
        // was fully written before the platform saw it.
        bytesAtStart = readFile(path);
        return start;
    }
    DragOutcome pollFileDrag() override {
        ++polls;
        return outcome;
    }
    void cancelFileDrag() override {
        ++cancels;
        // The next poll or end then reports Cancelled.
        outcome = DragOutcome::Cancelled;
    }
    DragOutcome endFileDrag() override {
        ++ends;
        // A drag still running when ended counts as cancelled, so closing the window mid-drag
        // removes the file.
        return outcome == DragOutcome::Running ? DragOutcome::Cancelled : outcome;
    }

    struct Asked {
        int variant;
        int mode;
        bool operator==(const Asked& o) const { return variant == o.variant && mode == o.mode; }
    };
    std::vector<Asked> asked;
    AssistantProcessor* processor = nullptr;
    std::string refusal;
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd'};
    std::string folder;
    // Across and down, in design units. The comparison is strict: a move of exactly 6 stays a
    // click, while 6.5 drags.
    DesignPoint threshold{6.0f, 6.0f};
    DragStart start = DragStart::Started;
    // Running until a test changes it, so a drag stays in progress across idle ticks.
    DragOutcome outcome = DragOutcome::Running;
    std::vector<std::string> started;
    std::vector<uint8_t> bytesAtStart;
    int polls = 0;
    int cancels = 0;
    int ends = 0;
};

// Places in design units.
constexpr float kResultX = 400, kResultY = 545; // inside the result view
constexpr float kSelectorY = 626;               // the variant row
constexpr float kModeX = 500, kModeY = 676;     // "EXPORTAR: ..."
// A point inside a variant's selector, 257 units apart per variant. For variant 2 it is 35 + 514 +
// 100 = 649.
float selectorX(int variant) {
    return 35 + 257 * static_cast<float>(variant) + 100;
}

class ProposalDragTest : public ::testing::Test {
  protected:
    ProposalDragTest() {
        // The files are then named after the stem "tema" of this source.
        link.folder = scratch.path + "/Dragged MIDI";
        fs::create_directory(link.folder);
        link.source = "/home/ana/ideas/tema.mid";
    }

    // Press, then move by (dx, dy) from the press.
    void pressAndMove(float x, float y, float dx, float dy) {
        editor.press(MouseButton::Left, x, y);
        // No release, so a started drag stays running for the test to inspect.
        editor.motion(x + dx, y + dy);
    }
    void setVariation(int variant) { editor.parameterChanged(kVariation, static_cast<float>(variant)); }
    std::string statusText() const { return statusLine(editor.state()).text; }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        // The same listing as Scratch::entries, but of the link's drag folder.
        for (const auto& e : fs::directory_iterator(link.folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The order matters. The scratch folder exists before the constructor uses its path, and
    // editor, declared last, is destroyed first, before the link it refers to and before the
    // folder is removed.
    Scratch scratch;
    DragTestLink link;
    EditorController editor{link};
};

TEST_F(ProposalDragTest, APressAndReleaseWithoutMovingBeyondTheThresholdStaysAClick) {
    struct Case {
        const char* where;
        float x, y, dx, dy;
        bool drags;
    };
    const Case cases[] = {
        {"result view, still", kResultX, kResultY, 0, 0, false},
        {"result view, to the threshold across", kResultX, kResultY, 6, 0, false},
        {"result view, to the threshold down", kResultX, kResultY, 0, -6, false},
        {"result view, past it across", kResultX, kResultY, 6.5f, 0, true},
        {"result view, past it up", kResultX, kResultY, 0, -6.5f, true},
        {"selector 2, past it", selectorX(2), kSelectorY, -7, 3, true},
        {"selector 2, within", selectorX(2), kSelectorY, 4, 4, false},
        {"source view", 400, 410, 40, 0, false},
        {"knob", 330, 220, 0, -40, false},
        {"between the views", 400, 475, 40, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // A fresh link and editor per row keep a drag started by one row from blocking the next.
        // The shared folder is harmless because only counts are checked.
        DragTestLink fresh;
        fresh.folder = link.folder;
        EditorController e{fresh};
        e.press(MouseButton::Left, c.x, c.y);
        e.motion(c.x + c.dx, c.y + c.dy);
        e.release();
        // A drag both asks for the export and starts. Only the result view and the selectors drag,
        // and only past the threshold.
        EXPECT_EQ(fresh.started.size(), c.drags ? 1u : 0u);
        EXPECT_EQ(fresh.asked.size(), c.drags ? 1u : 0u);
    }
}

TEST_F(ProposalDragTest, TheThresholdIsThePlatformsAtTheWindowsSize) {
    link.threshold = {20.0f, 3.0f}; // a small window: few pixels are many design units
    // 19 across stays under 20. The next motion measures from the press, so 3.5 down exceeds 3
    // even though the across offset is back to zero.
    pressAndMove(kResultX, kResultY, 19, 0);
    EXPECT_TRUE(link.started.empty());
    editor.motion(kResultX, kResultY + 3.5f);
    EXPECT_EQ(link.started.size(), 1u);
}

TEST_F(ProposalDragTest, TheSelectorsClickStillSelectsAndADragTakesThatVariant) {
    editor.press(MouseButton::Left, selectorX(3), kSelectorY);
    editor.release();
    ASSERT_EQ(link.parameters.size(), 1u);
    // A plain click on a selector still sends the variation, exactly once, and starts nothing.
    EXPECT_EQ(link.parameters[0], (SentParameter{kVariation, 3.0f}));
    EXPECT_TRUE(link.started.empty());

    // forget clears only RecordingLink's records. asked and started keep their content, which is
    // why the second part still sees one ask.
    link.forget();
    pressAndMove(selectorX(1), kSelectorY, 0, -30);
    // Dragging a selector first selects it, then exports that variant rather than the one shown
    // before.
    ASSERT_EQ(link.parameters.size(), 1u);
    EXPECT_EQ(link.parameters[0], (SentParameter{kVariation, 1.0f}));
    ASSERT_EQ(link.asked.size(), 1u);
    EXPECT_EQ(link.asked[0].variant, 1);
}

TEST_F(ProposalDragTest, TheDragTakesTheVariantShownOrTheSelectorsInTheExportMode) {
    struct Case {
        const char* what;
        int shown;
        int modeClicks;
        float x, y;
        int variant;
        int mode;
        const char* name;
    };
    const Case cases[] = {
        {"the result view, original, all", 0, 0, kResultX, kResultY, 0, 0, "tema-original.mid"},
        {"the result view, 2, melody", 2, 1, kResultX, kResultY, 2, 1, "tema-alternativa-melodia.mid"},
        {"the result view, 3, chords", 3, 2, kResultX, kResultY, 3, 2, "tema-explorar-acordes.mid"},
        {"selector 1 while 3 is shown, all", 3, 3, selectorX(1), kSelectorY, 1, 0, "tema-cercana.mid"},
        {"selector 0 while 2 is shown, melody", 2, 1, selectorX(0), kSelectorY, 0, 1,
         "tema-original-melodia.mid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per row, so every expected name is the unnumbered one.
        Scratch folder;
        DragTestLink fresh;
        fresh.folder = folder.path;
        fresh.source = link.source;
        EditorController e{fresh};
        e.parameterChanged(kVariation, static_cast<float>(c.shown));
        // Presses alone cycle the export mode. Three presses wrap from 2 back to 0, as the fourth
        // row shows.
        for (int i = 0; i < c.modeClicks; ++i)
            e.press(MouseButton::Left, kModeX, kModeY);
        e.press(MouseButton::Left, c.x, c.y);
        e.motion(c.x + 10, c.y + 10);
        ASSERT_EQ(fresh.asked.size(), 1u);
        EXPECT_EQ(fresh.asked[0], (DragTestLink::Asked{c.variant, c.mode}));
        ASSERT_EQ(fresh.started.size(), 1u);
        // The name joins the source's stem, the variant's word and, unless the mode is 0, the
        // mode's word.
        EXPECT_EQ(fresh.started[0], folder.path + "/" + c.name);
    }
}

TEST_F(ProposalDragTest, TheFileIsCompleteOnDiskBeforeTheDragStarts) {
    // Fourteen bytes, so a write still in progress at start would show as a shorter bytesAtStart.
    link.bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 3, 0xC0};
    pressAndMove(kResultX, kResultY, 30, 0);
    ASSERT_EQ(link.started.size(), 1u);
    EXPECT_EQ(link.bytesAtStart, link.bytes);
    // Only the final name is in the folder while the drag runs.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"tema-original.mid"}); // no temporary file left
    EXPECT_EQ(editor.dragPhase(), ProposalDrag::Phase::Dragging);
}

TEST_F(ProposalDragTest, TheExportsRefusalsShowOnTheStatusLineAndNoDragStarts) {
    const char* refusals[] = {"Genera de nuevo antes de exportar la propuesta.",
                              "Esta seleccion no tiene notas para exportar."};
    for (const char* refusal : refusals) {
        SCOPED_TRACE(refusal);
        link.refusal = refusal;
        // The same editor serves both refusals. forget resets repaints, and asked is cleared by
        // hand below.
        link.forget();
        pressAndMove(kResultX, kResultY, 0, 40);
        editor.motion(kResultX + 80, kResultY + 60); // moving on does not ask again
        EXPECT_EQ(link.asked.size(), 1u);
        link.asked.clear();
        EXPECT_TRUE(link.started.empty());
        EXPECT_EQ(statusText(), refusal);
        // The refusal requests a repaint so the status line shows it.
        EXPECT_GT(link.repaints, 0);
        EXPECT_TRUE(folderEntries().empty());
        // Releasing returns to Idle, so the next refusal's press asks afresh.
        editor.release();
        EXPECT_EQ(editor.dragPhase(), ProposalDrag::Phase::Idle);
    }
}

TEST_F(ProposalDragTest, NoSecondDragStartsWhileOneRuns) {
    pressAndMove(kResultX, kResultY, 30, 0);
    ASSERT_EQ(link.started.size(), 1u);
    // The release does not end the drag; only the drag's outcome does. So the selector press after
    // it must neither ask nor start.
    editor.release(); // X11: the release goes to the window; the drag sees it itself
    pressAndMove(selectorX(2), kSelectorY, 30, 0);
    editor.idle();
    EXPECT_EQ(link.started.size(), 1u);
    EXPECT_EQ(link.asked.size(), 1u);
}

TEST_F(ProposalDragTest, OnlyAFileNoHostTookIsRemoved) {
    struct Case {
        DragOutcome outcome;
        bool kept;
        const char* status;
    };
    // Delivered keeps the file and names it. Cancelled and NoTarget remove it and restore the
    // initial status. Failed keeps it, and the status gives its full path after
    // kDragUnconfirmedText.
    const Case cases[] = {
        {DragOutcome::Delivered, true, "MIDI entregado al DAW: tema-original.mid."},
        {DragOutcome::Cancelled, false, kInitialStatusMessage},
        {DragOutcome::NoTarget, false, kInitialStatusMessage},
        {DragOutcome::Failed, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        Scratch folder;
        DragTestLink fresh;
        fresh.folder = folder.path;
        fresh.source = link.source;
        EditorController e{fresh};
        e.press(MouseButton::Left, kResultX, kResultY);
        e.motion(kResultX, kResultY + 20);
        // This first tick sees Running and leaves the drag on. The second, after the outcome is
        // set, finishes it.
        e.idle();
        ASSERT_EQ(e.dragPhase(), ProposalDrag::Phase::Dragging);
        fresh.outcome = c.outcome;
        e.idle();
        EXPECT_EQ(e.dragPhase(), ProposalDrag::Phase::Idle);
        EXPECT_EQ(folder.entries().size(), c.kept ? 1u : 0u);
        const std::string shown = statusLine(e.state()).text;
        if (c.status != nullptr)
            EXPECT_EQ(shown, c.status);
        else
            EXPECT_EQ(shown, std::string(kDragUnconfirmedText) + folder.path + "/tema-original.mid.");
    }
}

TEST_F(ProposalDragTest, EscapeCancelsTheDragAndItsFileGoes) {
    // escapeKey reports whether the editor used the key.
    EXPECT_FALSE(editor.escapeKey()); // no drag: the key is not the editor's
    pressAndMove(kResultX, kResultY, 30, 0);
    EXPECT_TRUE(editor.escapeKey());
    EXPECT_EQ(link.cancels, 1);
    // The cancel set the outcome, so this tick ends the drag and removes its file.
    editor.idle();
    EXPECT_EQ(editor.dragPhase(), ProposalDrag::Phase::Idle);
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(ProposalDragTest, EscapeBeforeTheThresholdKeepsThePressAClick) {
    editor.press(MouseButton::Left, kResultX, kResultY);
    // Not consumed, yet the later move of 40 no longer starts a drag, so the release ends as a
    // click.
    EXPECT_FALSE(editor.escapeKey());
    editor.motion(kResultX + 40, kResultY);
    EXPECT_TRUE(link.asked.empty());
    editor.release();
    EXPECT_EQ(editor.dragPhase(), ProposalDrag::Phase::Idle);
}

TEST_F(ProposalDragTest, ClosingTheWindowEndsARunningDrag) {
    pressAndMove(kResultX, kResultY, 30, 0);
    // Close ends the drag through endFileDrag, which turns Running into Cancelled, so the file
    // goes.
    editor.close();
    EXPECT_EQ(link.ends, 1);
    EXPECT_EQ(editor.dragPhase(), ProposalDrag::Phase::Idle);
    EXPECT_TRUE(folderEntries().empty());
    editor.close(); // nothing left to end
    EXPECT_EQ(link.ends, 1);
}

TEST_F(ProposalDragTest, APlatformThatCannotDragLeavesNoFileAndPointsToTheSaveButton) {
    struct Case {
        DragStart start;
        const char* status;
    };
    const Case cases[] = {{DragStart::Unavailable, kDragUnavailableText},
                          {DragStart::Failed, kDragFailedText}};
    for (const Case& c : cases) {
        // The editor is reused, and the release below lets the next row's press start over.
        link.start = c.start;
        pressAndMove(kResultX, kResultY, 30, 0);
        EXPECT_EQ(statusText(), c.status);
        EXPECT_TRUE(folderEntries().empty());
        editor.release();
    }
    // The unavailable text names the save button's label.
    EXPECT_NE(std::string(kDragUnavailableText).find("GUARDAR .MID"), std::string::npos);
}

TEST_F(ProposalDragTest, ADragThatEndsInsideItsStartHasItsOutcomeAtOnce) {
    // Windows: DoDragDrop runs to its end before the start returns, and takes the release along.
    link.outcome = DragOutcome::Delivered;
    pressAndMove(kResultX, kResultY, 30, 0);
    // The outcome was already set when start returned, so the drag is over with no idle tick, and
    // the delivered file stays.
    EXPECT_EQ(editor.dragPhase(), ProposalDrag::Phase::Idle);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"tema-original.mid"});
    pressAndMove(kResultX, kResultY, 30, 0); // the next press drags again, under a new name
    // The kept file makes the next name take the "-2" suffix, and both files remain.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"tema-original-2.mid", "tema-original.mid"}));
}

// Windows: DoDragDrop's loop runs the host's messages, and a host may close the window from one of
// them. The window goes inside the start; the drag ends as the link says (cancelled: the file
// goes), and the start, once it returns, touches nothing of the window (ASan checks that).
TEST_F(ProposalDragTest, TheWindowClosedInsideTheStartEndsTheDragAndIsNotTouchedAfter) {
    struct ClosingLink : DragTestLink {
        std::function<void()> insideStart;
        DragStart startFileDrag(const std::string& path) override {
            // Records the start and reads the file first, then runs the callback before returning,
            // as the platform loop would.
            const DragStart start = DragTestLink::startFileDrag(path);
            insideStart();
            return start;
        }
    };
    ClosingLink closing;
    closing.folder = link.folder;
    closing.source = link.source;
    auto window = std::make_unique<EditorController>(closing);
    closing.insideStart = [&] {
        EXPECT_TRUE(fs::exists(fs::u8path(closing.started.at(0))));
        // Closes and destroys the editor while its own motion call is still inside the start.
        window->close(); // as the editor's destructor does
        window.reset();
    };
    // Taken before the call because window is reset inside it. The test uses raw for no other
    // call.
    EditorController* const raw = window.get();
    raw->press(MouseButton::Left, kResultX, kResultY);
    // true means the editor consumed the motion.
    EXPECT_TRUE(raw->motion(kResultX + 30, kResultY)) << "the motion was the drag's";
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(closing.ends, 1);
    // The drag was ended by the close and never polled afterwards.
    EXPECT_EQ(closing.polls, 0);
    EXPECT_TRUE(folderEntries().empty()) << "the cancelled drag left its file";
}

TEST_F(ProposalDragTest, NamesAreUniqueInTheFolder) {
    // Through nameIsTaken, the plain name and "-2" are skipped.
    link.takenNames.insert(link.folder + "/tema-original.mid");
    link.takenNames.insert(link.folder + "/tema-original-2.mid");
    link.outcome = DragOutcome::Delivered;
    pressAndMove(kResultX, kResultY, 30, 0);
    ASSERT_EQ(link.started.size(), 1u);
    EXPECT_EQ(link.started[0], link.folder + "/tema-original-3.mid");
}

TEST_F(ProposalDragTest, AFolderThatCannotBeMadeIsNamed) {
    // makeFolders then fails, so the drag stops before it starts and the status names the folder.
    link.foldersCanBeMade = false;
    pressAndMove(kResultX, kResultY, 30, 0);
    EXPECT_TRUE(link.started.empty());
    EXPECT_EQ(statusText(), "No se pudo guardar en " + link.folder + ".");
}

// ---- Names -------------------------------------------------------------------------------------

TEST(DragFileNames, StemsAreValidOnWindowsAndLinux) {
    struct Case {
        const char* name;
        const char* stem;
    };
    const Case cases[] = {
        {"tema", "tema"},
        {"mi tema #2", "mi tema #2"},
        {"canci\xc3\xb3n", "canci\xc3\xb3n"},
        {"a:b*c?d\"e<f>g|h\\i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there", "tab_here"},
        {"bad\xff"
         "byte",
         "bad_byte"},
        {"cut\xc3", "cut_"},
        {"  .hidden. ", "hidden"},
        {"...", ""},
        {"CON", "_CON"},
        {"nul.x", "_nul.x"},
        {"com7", "_com7"},
        {"Console", "Console"},
        {"COM0", "COM0"},
    };
    // Characters Windows forbids, tabs, and bytes that do not form whole UTF-8 characters become
    // "_". Blanks and dots are trimmed from both ends. Reserved device names, even with an
    // extension, get a leading "_", while "Console" and "COM0" stay as they are.
    for (const Case& c : cases)
        EXPECT_EQ(portableFileStem(c.name, 40), c.stem) << c.name;
}

TEST(DragFileNames, LongNamesAreCutBetweenWholeCharacters) {
    // The limit counts bytes, and the cut falls only at a character boundary.
    EXPECT_EQ(portableFileStem("abcdefghij", 4), "abcd");
    EXPECT_EQ(portableFileStem("ab\xc3\xb3\xc3\xb3", 5), "ab\xc3\xb3"); // never half of an ó
    // Cut to "ab. " first, then trimmed of the trailing dot and blank.
    EXPECT_EQ(portableFileStem("ab. cd", 4), "ab");                     // no trailing dot after the cut
}

TEST(DragFileNames, TheDragFileIsNamedAfterSourceVariantAndMode) {
    EXPECT_EQ(dragFileStem("/m/tema.mid", 1, 0), "tema-cercana");
    EXPECT_EQ(dragFileStem("/m/tema.MIDI", 2, 1), "tema-alternativa-melodia");
    EXPECT_EQ(dragFileStem("", 3, 2), "grabacion-explorar-acordes");
    EXPECT_EQ(dragFileStem("/m/a:b.mid", 0, 0), "a_b-original");
    EXPECT_EQ(dragFileStem("/m/.mid", 0, 0), "grabacion-original");
    const std::string longName = dragFileStem("/m/" + std::string(200, 'x') + ".mid", 2, 1);
    // The source part is cleaned and capped at 40 before the variant and mode words are added, so
    // 200 x's keep 40.
    EXPECT_EQ(longName, std::string(40, 'x') + "-alternativa-melodia");
}

TEST(DragFileNames, TheFolderFollowsXdgDataHome) {
    struct Case {
        const char* dataHome;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/data", "/home/ana", "/data/Brinmoor Assistant/Dragged MIDI"},
        {"/data/", "/home/ana", "/data/Brinmoor Assistant/Dragged MIDI"},
        {nullptr, "/home/ana", "/home/ana/.local/share/Brinmoor Assistant/Dragged MIDI"},
        {"", "/home/ana/", "/home/ana/.local/share/Brinmoor Assistant/Dragged MIDI"},
        {"relative/path", "/home/ana", "/home/ana/.local/share/Brinmoor Assistant/Dragged MIDI"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    // An absolute XDG_DATA_HOME is used with its trailing slash dropped. An unset, empty or
    // relative value falls back to home plus ".local/share". With no home, the folder is empty.
    for (const Case& c : cases)
        EXPECT_EQ(draggedMidiFolderOf(c.dataHome, c.home), c.folder);
}

TEST(DragFileNames, UrisKeepBlanksHashesAndNonAsciiNames) {
    EXPECT_EQ(fileUriOf("/home/ana/tema.mid"), "file:///home/ana/tema.mid");
    // Blanks, "#" and "%" are percent-encoded, non-ASCII bytes use uppercase hex, and "~", "_" and
    // "-" stay literal.
    EXPECT_EQ(fileUriOf("/a b/#1 100%.mid"), "file:///a%20b/%231%20100%25.mid");
    EXPECT_EQ(fileUriOf("/m/canci\xc3\xb3n.mid"), "file:///m/canci%C3%B3n.mid");
    EXPECT_EQ(fileUriOf("/m/a~b_c-d.mid"), "file:///m/a~b_c-d.mid");
}

// ---- The bytes, from a real processor ----------------------------------------------------------

// A processor holding a phrase with chords, its proposals generated.
class DragFromProcessor : public ProposalDragTest {
  protected:
    DragFromProcessor() {
        link.processor = &processor;
        // Each drag is delivered inside its start, as in the earlier test, so it is over before
        // the next press.
        link.outcome = DragOutcome::Delivered; // each drag is over by the next press
    }

    int32_t processorStatus() const { return parseInfoText(processor.infoText()).fields.status; }
    // Polls the status parsed from the processor's info text until either value shows or waitFor
    // gives up.
    bool waitForStatus(int32_t status, int32_t orStatus = -1) const {
        return brinmoor::test::waitFor([&] {
            const int32_t now = processorStatus();
            return now == status || now == orStatus;
        });
    }
    void restore(const Phrase& phrase) {
        // Setting notes makes the processor import and generate, and this waits until its
        // proposals are ready.
        processor.setState("notes", formatNotesText(phrase).c_str());
        ASSERT_TRUE(waitForStatus(kStatusProposalsReady));
    }
    // What "GUARDAR .MID" writes; empty when the export refuses.
    std::vector<uint8_t> exported(int variant, int mode) {
        processor.setParameterValue(kVariation, static_cast<float>(variant));
        const std::string out =
            scratch.path + "/export-" + std::to_string(variant) + std::to_string(mode) + ".mid";
        // The export state value is the mode, a bar, then the output path. A failed export yields
        // an empty vector.
        processor.setState("export", (std::to_string(mode) + "|" + out).c_str());
        EXPECT_TRUE(waitForStatus(kStatusExported, kStatusFailed));
        return processorStatus() == kStatusExported ? readFile(out) : std::vector<uint8_t>();
    }
    const std::string& message() const { return editor.state().statusMessage; }

    AssistantProcessor processor;
};

TEST_F(DragFromProcessor, TheDraggedFileHoldsTheExportsBytes) {
    processor.setParameterValue(kChords, 1.0f);
    processor.setParameterValue(kTempo, 132.0f); // the export writes the tempo set now
    // Chords and tempo are set before the phrase is restored.
    restore(phraseOf({{0, 1, C4}, {1, 0.5, E4}, {1.5, 0.5, G4}, {2, 2, C5}, {4, 1, B4}, {5, 3, G4}}));
    int compared = 0;
    for (int variant = 0; variant <= 3; ++variant) {
        for (int mode = 0; mode <= 2; ++mode) {
            SCOPED_TRACE("variant " + std::to_string(variant) + " mode " + std::to_string(mode));
            const std::vector<uint8_t> expected = exported(variant, mode);
            link.started.clear();
            editor.parameterChanged(kVariation, static_cast<float>(variant));
            while (editor.state().exportMode != mode)
                editor.press(MouseButton::Left, kModeX, kModeY);
            link.outcome = DragOutcome::Delivered;
            pressAndMove(kResultX, kResultY, 0, 30);
            editor.release();
            // Only the original in chords-only mode refuses, so the 12 pairs of 4 variants and 3
            // modes give 11 comparisons.
            if (expected.empty()) { // the original holds no chords: both refuse alike
                EXPECT_TRUE(link.started.empty());
                EXPECT_EQ(message(), "Esta seleccion no tiene notas para exportar.");
                continue;
            }
            ASSERT_EQ(link.started.size(), 1u);
            EXPECT_EQ(readFile(link.started[0]), expected);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 11);
}

TEST_F(DragFromProcessor, TheExportsRefusalsComeFromTheProcessor) {
    // No proposals yet.
    pressAndMove(kResultX, kResultY, 0, 30);
    editor.release();
    // No proposals yet, so the export refuses.
    EXPECT_EQ(message(), "Genera de nuevo antes de exportar la propuesta.");

    // A proposal while the settings changed since it was generated; the original still drags.
    restore(phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 1, G4}, {3, 1, C5}}));
    // Changing swing after generation makes variant 2's proposal stale, while variant 0, the
    // original, still exports.
    processor.setParameterValue(kSwing, 40.0f);
    setVariation(2);
    pressAndMove(kResultX, kResultY, 0, 30);
    editor.release();
    EXPECT_EQ(message(), "Genera de nuevo antes de exportar la propuesta.");
    EXPECT_TRUE(link.started.empty());
    pressAndMove(selectorX(0), kSelectorY, 0, -30);
    editor.release();
    EXPECT_EQ(link.started.size(), 1u);

    // Chords only, from a phrase without chords.
    link.started.clear();
    editor.press(MouseButton::Left, kModeX, kModeY);
    // Two presses from mode 0 reach 2, chords only.
    editor.press(MouseButton::Left, kModeX, kModeY);
    pressAndMove(selectorX(0), kSelectorY, 0, -30);
    editor.release();
    EXPECT_EQ(message(), "Esta seleccion no tiene notas para exportar.");
    EXPECT_TRUE(link.started.empty());
}

} // namespace
