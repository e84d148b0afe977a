// SPDX-License-Identifier: ISC
// The four programs as a CLAP host's preset browser finds and loads them: presets stored inside
// the plug-in, each of which sets the style and nothing else.

#include "ClapTestSupport.h"
#include "PresetDiscovery.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

using hosts::DiscoveredPreset;
using hosts::PresetProvider;

// The style's parameter id; heldByProject shows it as "parameter 7", and setting it is all a
// program load may do.
constexpr uint32_t kStyleId = 7;

// One factory program: its index (which is also its style value), the name the browser lists, and
// the load key discovery gives it.
struct Program {
    uint32_t index;
    const char* name;
    const char* loadKey;
};

// The programs in index order; a program's index is its style.
// gtest names a failing case by its program
void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

// The load keys are the bare decimal index; RefusesWhatDiscoveryNeverOffered checks that "01",
// "-1", "4" and the names are rejected.
const Program kPrograms[] = {{0, "Sencilla", "0"}, {1, "Ritmica", "1"}, {2, "Suave", "2"}, {3, "Tensa", "3"}};

// Discovery runs over the plug-in's module the way a host's browser would, and the presets must
// come back in index order.
TEST(ClapPresetDiscovery, FindsTheFourProgramsInsideThePlugin) {
    const std::vector<PresetProvider> providers = hosts::discoverPresets(assistantModule());
    ASSERT_EQ(providers.size(), 1u);
    const PresetProvider& provider = providers[0];
    EXPECT_EQ(provider.id, "audio.brinmoor.assistant.programs");
    EXPECT_EQ(provider.vendor, "Brinmoor");

    // one location: the plug-in itself, which has no path
    ASSERT_EQ(provider.locations.size(), 1u);
    EXPECT_EQ(provider.locations[0].kind, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
    EXPECT_FALSE(provider.locations[0].path.has_value());

    ASSERT_EQ(provider.presets.size(), std::size(kPrograms));
    for (std::size_t i = 0; i < std::size(kPrograms); ++i) {
        const DiscoveredPreset& preset = provider.presets[i];
        SCOPED_TRACE(kPrograms[i].name);
        EXPECT_EQ(preset.name, kPrograms[i].name);
        // A preset with no load key compares as "(none)", so the test fails with a readable
        // message instead of reading an empty optional.
        EXPECT_EQ(preset.loadKey.value_or("(none)"), kPrograms[i].loadKey);
        EXPECT_EQ(preset.location.kind, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
        EXPECT_EQ(preset.pluginIds, std::vector<std::string>{"clap:audio.brinmoor.assistant"});
        EXPECT_EQ(preset.flags, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
    }
}

// The probe has no programs: discovery finds no provider, and loadPreset returns no answer at all
// rather than false.
TEST(ClapPresetDiscovery, APluginWithoutProgramsOffersNoPresets) {
    EXPECT_TRUE(hosts::discoverPresets(probeModule()).empty());
    EXPECT_FALSE(newProbe()->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "0").has_value());
}

class ClapPresetLoad : public ::testing::TestWithParam<Program> {};

// A musician has imported a phrase, locked two notes and moved the settings; then picks a preset
// in the host's browser. Only the style changes, and the host hears of it.
TEST_P(ClapPresetLoad, SetsTheStyleAndNothingElse) {
    const Program program = GetParam();
    const uint32_t index = program.index;
    // The style starts somewhere other than the program's own value, so that loading the preset is
    // a real change; for example Tensa (3) starts at (3 + 1) % 4 = 0.
    const double otherStyle = (index + 1) % 4;
    // Each case puts its load key in the file name, so every case writes a file of its own.
    const std::string path = writeDMajorPhrase(std::string("preset") + program.loadKey);
    auto plugin =
        assistantHolding(path, "1 3 ", {{0, 7}, {2, 55}, {4, 30}, {9, 1234}, {kStyleId, otherStyle}});
    // By now the instance holds the phrase as notes, so nothing later in the test needs the file.
    std::remove(path.c_str());
    const auto before = heldByProject(*plugin);
    ASSERT_EQ(before.at("locks"), "1 3 ");
    // Noting the rescan count here lets the check after the load see a new rescan, not an earlier
    // one.
    const uint32_t rescans = plugin->hostCalls().paramsRescan;

    ASSERT_EQ(plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, program.loadKey), true);

    // If the style is missing, value_or(NAN) makes the comparison fail, because NAN never equals
    // an index.
    EXPECT_EQ(plugin->parameterValue(kStyleId).value_or(NAN), index);
    EXPECT_GT(plugin->hostCalls().paramsRescan, rescans) << "the host must re-read the style";
    EXPECT_EQ(plugin->hostCalls().presetLoaded, 1u);
    EXPECT_EQ(plugin->hostCalls().lastPresetLoadKey, program.loadKey);

    // blocks go on; no job was started and the phrase stays as it was
    for (int block = 0; block < 8; ++block)
        plugin->process(512);
    // The eight blocks of 512 give any job the load might have started time to change something;
    // the only difference allowed from before is the style.
    auto expected = before;
    // heldByProject prints numbers with 17 digits of precision, and an integer index prints as
    // plain digits, the same as std::to_string gives.
    expected["parameter 7"] = std::to_string(index);
    EXPECT_EQ(heldByProject(*plugin), expected);
    // Parameter 19 is the status, and 6 is the failure code that playUntilStatus also stops on.
    EXPECT_NE(plugin->parameterValue(19).value_or(NAN), 6.0) << "status: nothing failed";
}

// Each instance is named after its program, so a failing case shows its name, for example Ritmica.
INSTANTIATE_TEST_SUITE_P(EachProgram, ClapPresetLoad, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

// What a host might pass to loadPreset: a location kind, a location path (nullptr for none) and a
// load key (nullptr for none).
struct ForeignPreset {
    const char* what;
    uint32_t kind;
    const char* location;
    const char* loadKey;
};

// Each entry breaks one thing about a preset that discovery really offers: the key, the location
// kind, or a path where none belongs.
const ForeignPreset kForeign[] = {
    {"a fifth program", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "4"},
    {"a negative index", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "-1"},
    {"a padded index", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "01"},
    {"the name instead of the key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Ritmica"},
    {"an empty key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, ""},
    {"no key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr},
    {"a path inside the plug-in", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "/tmp/presets", "1"},
    {"a preset file", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/Ritmica.preset", "1"},
};

// The style is first set to 2 so that the held state differs from the defaults, and a refused load
// that quietly reset it would show.
TEST(ClapPresetLoad, RefusesWhatDiscoveryNeverOffered) {
    auto plugin = newAssistant();
    hosts::InputEvents events;
    events.paramValue(0, kStyleId, 2.0);
    plugin->flushParameters(events);
    const auto before = heldByProject(*plugin);
    uint32_t errors = 0;
    for (const ForeignPreset& f : kForeign) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(plugin->loadPreset(f.kind, f.location, f.loadKey), false);
        // Every refusal must raise the host's count of preset-load errors by exactly one, checked
        // case by case.
        EXPECT_EQ(plugin->hostCalls().presetLoadErrors, ++errors) << "the host is told why nothing loaded";
        EXPECT_EQ(heldByProject(*plugin), before);
    }
    EXPECT_EQ(plugin->hostCalls().presetLoaded, 0u);
}

// The loaded program has to survive a save and a reopen as its style value.
TEST(ClapPresetLoad, TheProjectRemembersTheLoadedProgram) {
    auto plugin = newAssistant();
    ASSERT_EQ(plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "3"), true);
    const std::string project = plugin->saveState().value_or("");
    auto reopened = newAssistant();
    ASSERT_TRUE(reopened->loadState(project));
    EXPECT_EQ(reopened->parameterValue(kStyleId).value_or(NAN), 3.0) << "Tensa";
}

} // namespace
} // namespace brinmoor::test
