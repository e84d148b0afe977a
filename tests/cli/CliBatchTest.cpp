// SPDX-License-Identifier: ISC
// Folders and lists of phrases through `analyze` and `propose`: one summary table (or JSON) for the
// batch, one output folder per phrase, the same files as one phrase at a time, and a progress line
// only on a terminal.

#include "BrinmoorVersion.h"
#include "CliFixture.h"
#include "Music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// A short phrase the assistant hears in E minor, played straight.
Phrase walkInEMinor() {
    // The batch tests expect this phrase to be accepted with 5 notes and read as Mi Menor natural
    // in text, or keyName Mi with scale 1 in JSON, so changing a pitch here changes those rows.
    return phraseOf({{0, 1, A4, 90}, {1, 1, C5, 80}, {2, 1, 76, 84}, {3, 1, A4, 70}, {4, 2, 64, 88}}, 96);
}

// Both notes carry 9 as their fifth field, and every run that includes this phrase expects the
// refusal saying there are no melodic notes because drums on channel 10 are skipped.
Phrase drumsOnly() {
    return phraseOf({{0, 0.5, 36, 100, 9}, {1, 0.5, 38, 100, 9}});
}

// Counts matches by searching again one character past each hit, so overlapping matches count:
// count("aaa", "aa") is 2. The JSON keys counted here cannot overlap themselves, so each hit is
// one field.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Adds a sketches folder shared by the batch tests, on top of the per-test scratch folder and
// brinmoor() runner.
class BrinmoorBatch : public BrinmoorCli {
  protected:
    // sketches/: two phrases (one in a subfolder), one refused, and a file that is not MIDI.
    fs::path sketches() {
        // The subfolder must exist before midi() writes into it, because an ofstream does not
        // create folders.
        fs::create_directories(dir / "sketches" / "sub");
        midi("sketches/tune.mid", looseTuneInG());
        // Despite its upper-case extension, this file is still picked up: every count over this
        // folder expects three files, and it is one of them.
        midi("sketches/sub/walk.MID", walkInEMinor());
        midi("sketches/sub/drums.mid", drumsOnly());
        // Not a .mid file, so it is neither listed nor counted. The tests check that it never
        // appears and that the totals stay at three.
        writeBytes(dir / "sketches" / "notes.txt", {'h', 'i'});
        return dir / "sketches";
    }
};

} // namespace

TEST_F(BrinmoorBatch, AnalyzeOfAFolderSummarisesEveryPhraseAndItsRefusal) {
    const fs::path folder = sketches();
    // The path is wrapped in single quotes so the shell passes it as one argument even if it
    // contains spaces.
    const CommandResult r = brinmoor("analyze '" + folder.string() + "'");
    EXPECT_EQ(r.code, 1) << "a refused file makes the batch fail";
    EXPECT_EQ(r.err, "") << "no progress line when the output is not a terminal";
    // Rows are expected in path order. "sub/drums.mid" < "sub/walk.MID" < "tune.mid" because 's'
    // sorts before 't'.
    const std::string d = folder.string();
    const struct {
        std::string file;
        std::string rest;
    } rows[] = {
        {d + "/sub/drums.mid",
         "-  -                 No hay notas melodicas. El canal 10 de bateria se omite."},
        {d + "/sub/walk.MID", "5  Mi Menor natural  aceptado"},
        {d + "/tune.mid", "9  Sol Mayor         aceptado"},
    };
    // The header starts at offset 0, so every row sits after it. Starting previous at 0 lets the
    // first row pass the strict greater-than check.
    std::size_t previous = 0;
    for (const auto& row : rows) {
        const std::size_t at = r.out.find(row.file);
        ASSERT_NE(at, std::string::npos) << row.file << "\n" << r.out;
        EXPECT_GT(at, previous) << "rows in name order";
        previous = at;
        // Each row runs from the file name to the next newline. If there is no newline, npos makes
        // substr take the rest of the output.
        const std::size_t eol = r.out.find('\n', at);
        const std::string line = r.out.substr(at, eol - at);
        // Only the tail of the row is compared, so the padding after the path can vary with the
        // path's length while the count, key and verdict columns stay fixed.
        EXPECT_EQ(line.substr(line.size() - row.rest.size()), row.rest) << line;
    }
    EXPECT_EQ(r.out.find("Archivo"), 0u) << r.out;
    // The surrounding newlines make the totals a line of their own: 3 files, with drums.mid as the
    // one refused.
    EXPECT_NE(r.out.find("\n3 archivos: 2 aceptados, 1 rechazados\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("notes.txt"), std::string::npos);

    // JSON mode keeps the same exit code, 1, because the batch still has a refused file.
    const CommandResult json = brinmoor("analyze --json '" + folder.string() + "'");
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(count(json.out, "\"accepted\": true"), 2u) << json.out;
    EXPECT_NE(
        json.out.find("\"accepted\": false, \"message\": \"No hay notas melodicas. El canal 10 de bateria "
                      "se omite.\""),
        std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"keyName\": \"Mi\", \"scale\": 1"), std::string::npos) << json.out;
    // The entry array closes before the totals, which end the single JSON object.
    EXPECT_NE(json.out.find("], \"accepted\": 2, \"refused\": 1}\n"), std::string::npos) << json.out;
}

TEST_F(BrinmoorBatch, SeveralFilesAndFoldersMakeOneBatch) {
    const fs::path folder = sketches();
    const fs::path extra = midi("extra.mid", walkInEMinor());
    // In the first case two accepted files exit 0. The extra file plus the sketches folder gives 1
    // + 3 = 4 files. A missing file becomes a refused row instead of stopping the batch.
    const struct {
        std::string args;
        int code;
        std::string closing;
    } cases[] = {
        {"'" + extra.string() + "' '" + (folder / "tune.mid").string() + "'", 0,
         "2 archivos: 2 aceptados, 0 rechazados"},
        {"'" + extra.string() + "' '" + folder.string() + "'", 1, "4 archivos: 3 aceptados, 1 rechazados"},
        {"'" + extra.string() + "' '" + (dir / "missing.mid").string() + "'", 1,
         "2 archivos: 1 aceptados, 1 rechazados"},
    };
    for (const auto& c : cases) {
        const CommandResult r = brinmoor("analyze " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.out.find(c.closing), std::string::npos) << c.args << "\n" << r.out;
    }
    // A folder with no .mid file produces no table, only the message on stderr, and exits 1.
    fs::create_directories(dir / "empty");
    const CommandResult empty = brinmoor("analyze '" + (dir / "empty").string() + "'");
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.err, "No hay archivos .mid en " + (dir / "empty").string() + ".\n");
}

TEST_F(BrinmoorBatch, ProposeWritesOneFolderPerPhraseWithTheSingleFileResults) {
    const fs::path folder = sketches();
    fs::create_directories(dir / "other");
    // Same file name as sketches/tune.mid. Because sketches is listed first, this one's folder
    // becomes tune-2.
    midi("other/tune.mid", walkInEMinor()); // same name as sketches/tune.mid
    // The batch run and the single runs share these options, so their output files can be compared
    // byte for byte.
    const std::string options = " --style Suave --seed 7 --chords";
    const CommandResult r = brinmoor("propose '" + folder.string() + "' '" + (dir / "other").string() +
                                     "' --out '" + (dir / "out").string() + "'" + options);
    // Exit 1 comes from the refused drums file; the accepted phrases are still written.
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("4 archivos: 3 aceptados, 1 rechazados"), std::string::npos) << r.out;
    // A per-phrase line reports the four files written into that phrase's own folder, named after
    // the file without its extension.
    EXPECT_NE(r.out.find("4 archivos en " + (dir / "out" / "tune").string()), std::string::npos) << r.out;
    // A refused phrase gets no original.mid.
    EXPECT_FALSE(fs::exists(dir / "out" / "drums" / "original.mid"));

    const struct {
        fs::path source;
        std::string folder;
    } phrases[] = {
        {folder / "sub" / "walk.MID", "walk"},
        {folder / "tune.mid", "tune"},
        {dir / "other" / "tune.mid", "tune-2"},
    };
    const char* const files[] = {"original.mid", "1-cercana.mid", "2-alternativa.mid", "3-explorar.mid"};
    for (const auto& p : phrases) {
        // Each phrase is also proposed alone into its own folder, giving the reference bytes for
        // its folder in the batch.
        const fs::path single = dir / ("single-" + p.folder);
        ASSERT_EQ(
            brinmoor("propose '" + p.source.string() + "' --out '" + single.string() + "'" + options).code,
            0);
        for (const char* f : files)
            EXPECT_EQ(readBytes(dir / "out" / p.folder / f), readBytes(single / f)) << p.folder << "/" << f;
    }

    // A single file plus the sub folder gives tune, walk and drums: 2 accepted and 1 refused. Only
    // accepted phrases have a written list, hence two.
    const CommandResult json =
        brinmoor("propose --json '" + (folder / "tune.mid").string() + "' '" + (folder / "sub").string() +
                 "' --out '" + (dir / "json").string() + "'");
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(count(json.out, "\"written\": ["), 2u) << json.out;
    EXPECT_NE(json.out.find("\"accepted\": 2, \"refused\": 1}"), std::string::npos) << json.out;
}

TEST_F(BrinmoorBatch, ShowsProgressOnlyOnATerminal) {
    const fs::path folder = sketches();
    // `script` gives the command a terminal and copies what it shows.
    const fs::path screen = dir / "screen.txt";
    // The executable path is single-quoted inside the double-quoted command that script runs.
    const std::string inner = std::string("'") + BRINMOOR_CLI + "' analyze '" + folder.string() + "'";
    // script runs the command on a pseudo-terminal and throws away its own typescript in
    // /dev/null. What the terminal shows, stderr included, lands in screen.txt. stdin comes from
    // /dev/null so script does not wait on the test's input.
    const std::string cmd =
        "script -qec \"" + inner + "\" /dev/null </dev/null >'" + screen.string() + "' 2>&1";
    // Only checks that the shell ran. The command itself exits 1 here because drums.mid is
    // refused.
    ASSERT_EQ(std::system(cmd.c_str()) != -1, true);
    const std::string shown = readText(screen);
    // Progress counts the three MIDI files, from [1/3] to [3/3]. notes.txt is not among them.
    EXPECT_NE(shown.find("[1/3] "), std::string::npos) << shown;
    EXPECT_NE(shown.find("[3/3] "), std::string::npos) << shown;
    EXPECT_NE(shown.find("3 archivos: 2 aceptados, 1 rechazados"), std::string::npos) << shown;

    // Without a terminal, neither stream may carry a progress line.
    const CommandResult piped = brinmoor("analyze '" + folder.string() + "'");
    EXPECT_EQ(piped.out.find("[1/3]"), std::string::npos);
    EXPECT_EQ(piped.err.find("[1/3]"), std::string::npos);
}

TEST_F(BrinmoorCli, VersionIsTheProjects) {
    const CommandResult r = brinmoor("--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("brinmoor ") + kVersionString + "\n");
}
