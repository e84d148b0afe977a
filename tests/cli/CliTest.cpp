// SPDX-License-Identifier: ISC
// Runs the built `brinmoor` executable the way a user's script would, and checks its results
// against what the plug-in itself exports after the same import and settings.

#include "AssistantProcessor.h"
#include "CliFixture.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "ParameterIndex.h"
#include "Waiting.h"
#include "WavFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;
namespace fs = std::filesystem;

TEST_F(BrinmoorCli, UsageErrorsExitWithTwoAndShowTheUsage) {
    const fs::path tune = midi("tune.mid", looseTuneInG());
    // Each case must exit 2, print its message on stderr and print nothing on stdout. The first
    // case shows the usage with no arguments at all.
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"", "uso: brinmoor"},
        {"transpose " + tune.string(), "Comando desconocido: transpose"},
        {"analyze", "Indica un archivo .mid."},
        {"propose " + tune.string(), "Indica la carpeta de salida con --out."},
        {"propose " + tune.string() + " --out x --key H", "Valor no valido para --key: H"},
        {"propose " + tune.string() + " --out x --swing lots", "Valor no valido para --swing: lots"},
        {"propose " + tune.string() + " --out x --lock 40", "La nota 40 no existe"},
        {"propose " + tune.string() + " --out x --bogus 1", "Opcion desconocida: --bogus"},
        {"propose " + tune.string() + " --out", "Falta el valor de --out."},
        {"render " + tune.string() + " --out x.wav --variant 4", "Valor no valido para --variant: 4"},
        {"render " + tune.string() + " --out x.wav --variant 2 --lock 9", "La nota 9 no existe"},
        {"render " + tune.string() + " --out x.wav --style Loca", "Valor no valido para --style: Loca"},
        {"excerpt " + tune.string() + " --out x.mid", "Indica los compases con --bars"},
        {"excerpt " + tune.string() + " --bars 1-2", "Indica el archivo .mid de salida con --out."},
    };
    for (const auto& c : cases) {
        const CommandResult r = brinmoor(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    // "x" and "x.wav" are relative to the test's working directory. Refused commands that named
    // them must not create them.
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists("x.wav"));
    // Help for the program and for each command exits 0 and prints the usage on stdout.
    for (const char* help :
         {"--help", "analyze --help", "propose --help", "render --help", "excerpt --help"}) {
        const CommandResult r = brinmoor(help);
        EXPECT_EQ(r.code, 0) << help;
        EXPECT_NE(r.out.find("uso: brinmoor"), std::string::npos) << help;
    }
}

// Import refusals exit 1, and stderr holds exactly the message and nothing else.
TEST_F(BrinmoorCli, RefusalsUseTheProductsOwnMessages) {
    const fs::path wav = dir / "take.wav";
    // Starts with RIFF, WAVE and fmt, so it reads as a WAV file rather than a missing one.
    writeBytes(wav, {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    const fs::path drums = midi("drums.mid", phraseOf({{0, 0.5, 36, 100, 9}, {1, 0.5, 38, 100, 9}}));
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"analyze '" + wav.string() + "'",
         "Selecciona un archivo MIDI .mid, no WAV ni un proyecto del DAW.\n"},
        {"analyze '" + (dir / "missing.mid").string() + "'", "No se pudo abrir el MIDI.\n"},
        {"propose '" + drums.string() + "' --out '" + (dir / "out").string() + "'",
         "No hay notas melodicas. El canal 10 de bateria se omite.\n"},
    };
    for (const auto& c : cases) {
        const CommandResult r = brinmoor(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    // The refused propose writes nothing into its output folder.
    EXPECT_FALSE(fs::exists(dir / "out" / "original.mid"));
}

TEST_F(BrinmoorCli, AnalyzeReportsTheSuggestedKeyInTextAndJson) {
    const fs::path tune = midi("tune.mid", looseTuneInG());
    const CommandResult text = brinmoor("analyze '" + tune.string() + "'");
    ASSERT_EQ(text.code, 0) << text.err;
    // The tempo 112 and the 9 notes come from looseTuneInG.
    EXPECT_NE(text.out.find("Tempo: 112 BPM\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Notas: 9"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Tonalidad sugerida: Sol Mayor (key 7, scale 0)"), std::string::npos) << text.out;

    const CommandResult json = brinmoor("analyze --json '" + tune.string() + "'");
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"key\": 7, \"keyName\": \"Sol\", \"scale\": 0"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"meter\": [4, 4]"), std::string::npos) << json.out;
}

// The source is named original.mid inside the output folder, the name propose would write it
// under. The run is refused before any variant is written, and the source bytes stay the same.
TEST_F(BrinmoorCli, RefusesToWriteOverTheSourceAndLeavesItUntouched) {
    fs::create_directories(dir / "out");
    const fs::path source = midi("out/original.mid", looseTuneInG());
    const std::vector<uint8_t> before = readBytes(source);
    const CommandResult r =
        brinmoor("propose '" + source.string() + "' --out '" + (dir / "out").string() + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Elige otro nombre para conservar el MIDI original.\n");
    EXPECT_EQ(readBytes(source), before);
    EXPECT_FALSE(fs::exists(dir / "out" / "1-cercana.mid"));
}

// With chords only, the original has nothing to export. It is reported on stderr and skipped,
// while the three variants are still written and the exit code stays 0.
TEST_F(BrinmoorCli, ChordsOnlySkipsVariantsWithoutChordsAndWritesTheRest) {
    const fs::path tune = midi("tune.mid", looseTuneInG());
    const CommandResult r = brinmoor("propose '" + tune.string() + "' --chords --mode chords --out '" +
                                     (dir / "out").string() + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "ORIGINAL: Esta seleccion no tiene notas para exportar.\n");
    EXPECT_FALSE(fs::exists(dir / "out" / "original.mid"));
    for (const char* name : {"1-cercana.mid", "2-alternativa.mid", "3-explorar.mid"})
        EXPECT_TRUE(fs::exists(dir / "out" / name)) << name;
}

namespace {

// Drives the plug-in's processor as the editor would: import, settings, generate, export.
class PluginExport {
  public:
    // Importing the source is asynchronous, so the constructor waits until kStatus reads 1.
    explicit PluginExport(const fs::path& source) {
        processor.setState("source", source.string().c_str());
        waitForStatus(1);
    }

    void set(ParameterIndex index, float value) { processor.setParameterValue(index, value); }
    // A lock is an action text of "lock:" followed by the note id.
    void lock(uint32_t id) { processor.setState("action", ("lock:" + std::to_string(id)).c_str()); }

    // Waits for kStatus 3 before any export can be asked for.
    void generate() {
        processor.setState("generate", "");
        waitForStatus(3);
    }

    // kVariation must be set before the export request, because it selects which variant the
    // "mode|path" request writes. The bytes are read back only after kStatus reaches 5.
    std::vector<uint8_t> exportVariant(int variant, int mode, const fs::path& to) {
        processor.setParameterValue(kVariation, float(variant));
        processor.setState("export", (std::to_string(mode) + "|" + to.string()).c_str());
        waitForStatus(5);
        return readBytes(to);
    }

  private:
    // Polls kStatus every 2 ms up to kDefaultWait. A status of 6 also ends the wait, and the test
    // then fails with the processor's info text.
    void waitForStatus(int wanted) {
        int status = 0;
        const bool came = test::waitFor(
            [&] {
                status = int(processor.getParameterValue(kStatus));
                return status == wanted || status == 6;
            },
            test::kDefaultWait, std::chrono::milliseconds(2));
        ASSERT_NE(status, 6) << processor.infoText();
        if (!came) FAIL() << "status " << wanted << " never came: " << processor.infoText();
    }

    AssistantProcessor processor;
};

} // namespace

// For each option set, the CLI's four files must equal, byte for byte, what a processor given the
// matching parameters and locks exports.
TEST_F(BrinmoorCli, ProposalsAreByteIdenticalToThePluginsExports) {
    const fs::path tune = midi("tune.mid", looseTuneInG());
    // Each row pairs CLI options with the parameter values and lock ids the editor would set. Mode
    // 1 goes with --mode melody, 0 with the default.
    const struct {
        std::string options;
        std::vector<std::pair<ParameterIndex, float>> settings;
        std::vector<uint32_t> locks;
        int mode;
    } cases[] = {
        {"", {}, {}, 0},
        {"--style Tensa --seed 42 --swing 35 --preserve 40 --chords",
         {{kStyle, 3}, {kSeed, 42}, {kSwing, 35}, {kPreserve, 40}, {kChords, 1}},
         {},
         0},
        {"--key Re --scale Dorica --quantize 100 --length 150 --lock 1,4 --chords --mode melody",
         {{kKey, 2}, {kScale, 2}, {kQuantize, 100}, {kLength, 150}, {kChords, 1}},
         {1, 4},
         1},
        {"--style Ritmica --tempo 87.5 --correct 30 --preserve 0 --seed 9999",
         {{kStyle, 1}, {kTempo, 87.5f}, {kCorrect, 30}, {kPreserve, 0}, {kSeed, 9999}},
         {},
         0},
    };
    // The index is the variant number passed to exportVariant.
    const char* const files[4] = {"original.mid", "1-cercana.mid", "2-alternativa.mid", "3-explorar.mid"};
    int n = 0;
    for (const auto& c : cases) {
        const fs::path out = dir / ("cli" + std::to_string(n++));
        const CommandResult r =
            brinmoor("propose '" + tune.string() + "' " + c.options + " --out '" + out.string() + "'");
        ASSERT_EQ(r.code, 0) << c.options << "\n" << r.err;

        // A fresh processor per case, so no setting or lock carries over from the previous case.
        PluginExport plugin(tune);
        // Settings and locks go in before generate, which builds the proposals from them.
        for (const auto& [index, value] : c.settings)
            plugin.set(index, value);
        for (uint32_t id : c.locks)
            plugin.lock(id);
        plugin.generate();
        for (int v = 0; v < 4; ++v) {
            // Every variant goes to the same path. Each one is read back right after it is
            // written, before the next one overwrites it.
            const std::vector<uint8_t> exported = plugin.exportVariant(v, c.mode, dir / "plugin.mid");
            EXPECT_EQ(readBytes(out / files[v]), exported) << c.options << " variant " << v;
        }
    }
}

namespace {

// Largest absolute sample in [from, to), with to clamped to the signal's length. An empty range
// gives 0.
float peakBetween(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}

} // namespace

TEST_F(BrinmoorCli, RenderPlaysTheOriginalThroughTheGuideSynthUntilThePreviewEnds) {
    // Four beats at 120 BPM: the preview ends 0.15 beat after the last note, at 2.075 s.
    const fs::path tune =
        midi("four.mid", phraseOf({{0, 1, C4, 100}, {1, 1, E4, 100}, {2, 1, G4, 100}, {3, 1, C5, 100}}, 120));
    const CommandResult r =
        brinmoor("render '" + tune.string() + "' --out '" + (dir / "four.wav").string() + "' --rate 44100");
    ASSERT_EQ(r.code, 0) << r.err;
    const Wav w = readWav(dir / "four.wav");
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.left, w.right) << "the guide synth is mono on both outputs";
    // At 120 BPM a beat lasts 0.5 s. The last note ends at 2.0 s, and 0.15 beat adds 0.075 s, so
    // the preview ends at sample 2.075 × 44100 = 91507.
    const std::size_t end = std::size_t(2.075 * 44100);
    EXPECT_GE(w.left.size(), end);
    // Allows up to 2 s plus 256 samples of tail after the preview ends.
    EXPECT_LE(w.left.size(), end + 2 * 44100 + 256);
    // Each beat's window is 0.5 s, or 22050 samples, and each must peak above 0.01.
    for (int beat = 0; beat < 4; ++beat) // every note sounds
        EXPECT_GT(peakBetween(w.left, std::size_t(beat * 0.5 * 44100), std::size_t((beat + 1) * 0.5 * 44100)),
                  0.01f)
            << beat;

    // A lower level is quieter once the output gain has glided there (a few milliseconds); a slower
    // tempo plays longer.
    ASSERT_EQ(brinmoor("render '" + tune.string() + "' --out '" + (dir / "quiet.wav").string() +
                       "' --rate 44100 --level -30")
                  .code,
              0);
    // Starts at sample 4410 (0.1 s) so the gain glide is over. At −30 the peak must be under a
    // quarter of the default peak.
    EXPECT_LT(peakBetween(readWav(dir / "quiet.wav").left, 4410, end), peakBetween(w.left, 4410, end) / 4);
    ASSERT_EQ(brinmoor("render '" + tune.string() + "' --out '" + (dir / "slow.wav").string() +
                       "' --rate 44100 --tempo 60")
                  .code,
              0);
    // At 60 BPM, 4 beats plus 0.15 beat last 4.15 s.
    EXPECT_GE(readWav(dir / "slow.wav").left.size(), std::size_t(4.15 * 44100));
}

TEST_F(BrinmoorCli, RenderRefusesLikeTheImport) {
    const fs::path tune = midi("tune.mid", looseTuneInG());
    // An output path equal to the source is refused, as in propose.
    CommandResult r = brinmoor("render '" + tune.string() + "' --out '" + tune.string() + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Elige otro nombre para conservar el MIDI original.\n");
    r = brinmoor("render '" + (dir / "none.mid").string() + "' --out '" + (dir / "none.wav").string() + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "No se pudo abrir el MIDI.\n");
    // A failed import leaves no WAV behind.
    EXPECT_FALSE(fs::exists(dir / "none.wav"));
    // This rate is refused as a usage error, exit 2, not as a refusal.
    r = brinmoor("render '" + tune.string() + "' --out x.wav --rate 8000");
    EXPECT_EQ(r.code, 2);
}
