// SPDX-License-Identifier: ISC
// An LV2 host that takes control-input-port change requests (Carla, mod-host) changes the port the
// plug-in names. After an import sets key, scale and tempo, the host is asked to change exactly the
// ports of those three, found by their symbols in the bundle's description, to the processor's
// values, and the values it then hands back change nothing more.

#include "Lv2TestHost.h"
#include "MidiFiles.h"
#include "Music.h"
#include "ScratchFolder.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

constexpr float kStatusKeySuggested = 1.0f;
constexpr uint32_t kStatusParameter = 19;

TEST(Lv2ChangeRequest, KeyScaleAndTempoReachTheirOwnPorts) {
    const std::map<std::string, ControlPort> ports = controlPorts();
    ASSERT_EQ(ports.size(), kInputParameters) << "the input parameters in the description";
    const ControlPort key = ports.at("key"), scale = ports.at("scale"), tempo = ports.at("tempo");
    ASSERT_EQ(key.byDefault, 0.0f);
    ASSERT_EQ(scale.byDefault, 1.0f);
    ASSERT_EQ(tempo.byDefault, 100.0f);

    ScratchFolder folder("lv2-change-request");
    const std::string path = folder / "tune.mid";
    ASSERT_TRUE(writeMidiFile(path, tuneInEMajor()));

    Lv2Module module;
    Lv2Host host;
    ChangeRequestingHost requesting;
    Lv2Instance plugin(module, host, &requesting.feature);
    requesting.plugin = &plugin;
    plugin.activate();
    setDefaults(plugin, ports);
    plugin.run();
    ASSERT_TRUE(requesting.requests.empty()) << requesting.requests.front();

    plugin.restore({{std::string(kPluginUri) + "#source", {LV2_ATOM__Path, path}}});
    ASSERT_TRUE(waitFor(
        [&] {
            plugin.run();
            return plugin.control(kStatusParameter) == kStatusKeySuggested && requesting.requests.size() >= 3;
        },
        std::chrono::seconds(10)))
        << "status " << plugin.control(kStatusParameter) << ", " << requesting.requests.size() << " requests";
    // The ports now hold the processor's values and reach it again: equal, they change nothing.
    for (int block = 0; block < 8; ++block)
        plugin.run();

    std::vector<PortWrite> asked = requesting.requests;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<PortWrite>{{key.index, 4.0f}, {scale.index, 0.0f}, {tempo.index, 96.0f}}));
    EXPECT_EQ(plugin.control(key.index - Lv2Instance::kFirstControlPort), 4.0f);
    EXPECT_EQ(plugin.control(scale.index - Lv2Instance::kFirstControlPort), 0.0f);
    EXPECT_EQ(plugin.control(tempo.index - Lv2Instance::kFirstControlPort), 96.0f);
    EXPECT_EQ(plugin.control(kStatusParameter), kStatusKeySuggested) << "no setting came back changed";
}

} // namespace
} // namespace brinmoor::test
