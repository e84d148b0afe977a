// SPDX-License-Identifier: ISC
// `brinmoor render --variant V` against the plug-in itself: the same file, settings and locks
// handed to the plug-in in-process through DPF's exporter, its preview of that variant played with
// loop off, must give the very same samples as the WAV file the command writes.

#include "MidiFileWriter.h"
#include "Music.h"
#include "ParameterIndex.h"
#include "PluginHarness.h"
#include "ScratchFolder.h"
#include "Waiting.h"
#include "WavFileReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace brinmoor::test {
namespace {

namespace fs = std::filesystem;

// Frames per run() call, so the preview grows in multiples of 256.
constexpr uint32_t kBlock = 256;

// A loosely played phrase in D with a note outside the key and two notes struck together.
Phrase looseTuneInD() {
    return phraseOf({{0.03, 0.9, 62, 96},
                     {1.02, 0.45, 66, 80},
                     {1.52, 0.4, 69, 84},
                     {2.01, 0.95, 71, 76},
                     {3.0, 0.9, 70, 70}, // A#: outside D major
                     {4.02, 1.5, 69, 88},
                     {4.02, 1.5, 62, 60},
                     {6.0, 0.5, 64, 82},
                     {6.5, 1.2, 62, 90}},
                    104);
}

// Polls the status every 2 ms for up to kDefaultWait and stops early on the wanted value or on 6;
// it returns true only when the last value read is the wanted one, so a timeout and a 6 both give
// false.
bool waitForStatus(PluginHarness& plugin, float wanted) {
    float status = 0.0f;
    waitFor(
        [&] {
            status = plugin.parameterValue(kStatus);
            return status == wanted || status == 6.0f;
        },
        kDefaultWait, std::chrono::milliseconds(2));
    return status == wanted;
}

// One render described twice: as command-line options for the CLI and as parameter settings and
// lock ids for the plug-in, and both must say the same.
struct RenderCase {
    int variant;
    std::string options;
    std::vector<std::pair<ParameterIndex, float>> settings; // the same, as the editor sets them
    std::vector<uint32_t> locks;
};

// What the plug-in plays for the case, block by block, for `frames` frames.
Wav pluginPreview(const fs::path& source, const RenderCase& c, std::size_t frames) {
    PluginHarness plugin;
    plugin.setState("source", source.string());
    // Status 1 is awaited before any setting or lock is applied, so they act on the loaded source.
    EXPECT_TRUE(waitForStatus(plugin, 1.0f)) << plugin.stateValue("info");
    for (const auto& [index, value] : c.settings)
        plugin.setParameterValue(index, value);
    for (uint32_t id : c.locks)
        plugin.setState("action", "lock:" + std::to_string(id));
    // Variant 0 plays without generating; any other variant needs the proposals, which are awaited
    // as status 3.
    if (c.variant != 0) {
        plugin.setState("generate", "");
        EXPECT_TRUE(waitForStatus(plugin, 3.0f)) << plugin.stateValue("info");
    }
    // Loop off lets the preview stop after one pass, which the final zero-sample check in the test
    // relies on.
    plugin.setParameterValue(kLoop, 0.0f);
    plugin.setParameterValue(kVariation, float(c.variant));
    // Settings, locks and variation are all in place before activation and play, so the first
    // block already plays the chosen variant.
    plugin.activate();
    plugin.setParameterValue(kPlay, 1.0f);
    Wav w;
    w.rate = 48000;
    // Runs whole blocks only: for 48100 frames this gives 188 blocks and returns 48128 frames, so
    // the caller checks the size with >= and compares just the first `frames`.
    while (w.left.size() < frames) {
        const RenderedBlock b = plugin.run(kBlock);
        w.left.insert(w.left.end(), b.left.begin(), b.left.end());
        w.right.insert(w.right.end(), b.right.begin(), b.right.end());
    }
    return w;
}

TEST(RenderPreview, RenderedVariantsAreThePluginsPreviewSampleForSample) {
    const test::ScratchFolder folder("brinmoor-render");
    const fs::path& dir = folder.folder();
    const fs::path source = dir / "tune.mid";
    const std::vector<uint8_t> bytes = buildMidiFileBytes(looseTuneInD(), kExportAll);
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // Options and settings pair up as the CLI reads them: Re goes with key 2, Dorica with scale 2,
    // Tensa with style 3 and Ritmica with style 1, and --lock 2,5 matches the lock ids {2, 5}.
    const RenderCase cases[] = {
        {0, "", {}, {}},
        {1, "", {}, {}},
        {2, "--chords --style Tensa --seed 42", {{kChords, 1}, {kStyle, 3}, {kSeed, 42}}, {}},
        {3,
         "--key Re --scale Dorica --swing 40 --preserve 20 --lock 2,5 --tempo 132",
         {{kKey, 2}, {kScale, 2}, {kSwing, 40}, {kPreserve, 20}, {kTempo, 132}},
         {2, 5}},
        {3,
         "--style Ritmica --quantize 100 --length 60 --correct 50 --sound 2 --level -6",
         {{kStyle, 1}, {kQuantize, 100}, {kLength, 60}, {kCorrect, 50}, {kSound, 2}, {kLevel, -6}},
         {}},
    };
    for (const RenderCase& c : cases) {
        const std::string label = "--variant " + std::to_string(c.variant) + " " + c.options;
        const fs::path wav = dir / "render.wav";
        const std::string cmd = std::string("'") + BRINMOOR_CLI + "' render '" + source.string() +
                                "' --out '" + wav.string() + "' --variant " + std::to_string(c.variant) +
                                " " + c.options + " >/dev/null";
        // std::system returns a wait status, so success needs both a normal exit and an exit code
        // of 0.
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
        const Wav rendered = readWav(wav);
        ASSERT_EQ(rendered.rate, 48000u) << label;
        // Anything over 48000 frames is more than one second at 48 kHz, so the comparison covers
        // real audio rather than a near-empty file.
        ASSERT_GT(rendered.left.size(), 48000u) << label << ": the phrase lasts seconds";

        // Each case plays in a fresh plug-in instance fed the same source file.
        const Wav preview = pluginPreview(source, c, rendered.left.size());
        ASSERT_GE(preview.left.size(), rendered.left.size());
        // `first` starts past the end and keeps the lowest differing frame; its value only means
        // something when `differing` is non-zero.
        std::size_t differing = 0, first = rendered.left.size();
        for (std::size_t i = 0; i < rendered.left.size(); ++i)
            if (rendered.left[i] != preview.left[i] || rendered.right[i] != preview.right[i]) {
                ++differing;
                first = std::min(first, i);
            }
        EXPECT_EQ(differing, 0u) << label << ": first differing frame " << first;
        // The render ends once the preview has stopped and its voices have died away.
        EXPECT_EQ(preview.left[rendered.left.size() - 1], 0.0f) << label;
    }
}

TEST(RenderPreview, EachVariantSoundsDifferent) {
    const test::ScratchFolder folder("brinmoor-variants");
    const fs::path& dir = folder.folder();
    const fs::path source = dir / "tune.mid";
    const std::vector<uint8_t> bytes = buildMidiFileBytes(looseTuneInD(), kExportAll);
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<std::vector<float>> renders;
    // All four variants get the same options, --preserve 0 and --chords, so only the variant
    // number changes between renders.
    for (int v = 0; v < 4; ++v) {
        const fs::path wav = dir / ("v" + std::to_string(v) + ".wav");
        const std::string cmd = std::string("'") + BRINMOOR_CLI + "' render '" + source.string() +
                                "' --out '" + wav.string() + "' --variant " + std::to_string(v) +
                                " --preserve 0 --chords >/dev/null";
        // The raw wait status is compared with 0, which holds only for a normal exit with code 0.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << v;
        renders.push_back(readWav(wav).left);
    }
    // Checks all six pairs among the four left channels.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(renders[std::size_t(a)], renders[std::size_t(b)]) << a << " and " << b;
}

} // namespace
} // namespace brinmoor::test
