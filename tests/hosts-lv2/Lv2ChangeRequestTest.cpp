// SPDX-License-Identifier: ISC
// An LV2 host that takes control-input-port change requests (Carla, mod-host) changes the port the
// plug-in names. After an import sets key, scale and tempo, the host is asked to change exactly the
// ports of those three, found by their symbols in the bundle's description, to the processor's
// values, and the values it then hands back change nothing more.

#include "Lv2TestHost.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "ScratchFolder.h"
#include "Waiting.h"
#include "lv2/control-input-port-change-request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

constexpr float kStatusKeySuggested = 1.0f;
constexpr uint32_t kStatusParameter = 19;

struct ControlPort {
    uint32_t index;
    float byDefault;
};

// The control input ports as a host reads them from the bundle's description, by symbol.
std::map<std::string, ControlPort> controlPorts() {
    std::ifstream description(std::string(BRINMOOR_LV2_BUNDLE) + "Brinmoor-Assistant.ttl");
    const std::string text((std::istreambuf_iterator<char>(description)), std::istreambuf_iterator<char>());
    const std::regex port(
        R"ttl(lv2:InputPort, lv2:ControlPort ;[^\]]*?lv2:index (\d+) ;[^\]]*?lv2:symbol "(\w+)" ;)ttl"
        R"ttl([^\]]*?lv2:default ([-0-9.]+) ;)ttl");
    std::map<std::string, ControlPort> ports;
    for (std::sregex_iterator m(text.begin(), text.end(), port), end; m != end; ++m)
        ports[(*m)[2]] = {static_cast<uint32_t>(std::stoul((*m)[1])), std::stof((*m)[3])};
    return ports;
}

struct Request {
    uint32_t port;
    float value;
    bool operator==(const Request& o) const { return port == o.port && value == o.value; }
    bool operator<(const Request& o) const { return port < o.port; }
};

std::ostream& operator<<(std::ostream& out, const Request& r) {
    return out << "port " << r.port << " = " << r.value;
}

// The host's side of the feature: each request is noted, and a control input port takes the value
// for the next block, as the musician's own turn of it would.
struct ChangeRequestingHost {
    std::vector<Request> requests;
    Lv2Instance* plugin = nullptr;
    LV2_ControlInputPort_Change_Request request{this, take};
    LV2_Feature feature{LV2_CONTROL_INPUT_PORT_CHANGE_REQUEST_URI, &request};

    static LV2_ControlInputPort_Change_Status take(LV2_ControlInputPort_Change_Request_Handle handle,
                                                   uint32_t port, float value) {
        auto* self = static_cast<ChangeRequestingHost*>(handle);
        self->requests.push_back({port, value});
        if (port < Lv2Instance::kFirstControlPort || port >= Lv2Instance::kFirstControlPort + 18)
            return LV2_CONTROL_INPUT_PORT_CHANGE_ERR_INVALID_INDEX;
        self->plugin->control(port - Lv2Instance::kFirstControlPort) = value;
        return LV2_CONTROL_INPUT_PORT_CHANGE_SUCCESS;
    }
};

TEST(Lv2ChangeRequest, KeyScaleAndTempoReachTheirOwnPorts) {
    const std::map<std::string, ControlPort> ports = controlPorts();
    ASSERT_EQ(ports.size(), 18u) << "the 18 input parameters in the description";
    const ControlPort key = ports.at("key"), scale = ports.at("scale"), tempo = ports.at("tempo");
    ASSERT_EQ(key.byDefault, 0.0f);
    ASSERT_EQ(scale.byDefault, 1.0f);
    ASSERT_EQ(tempo.byDefault, 100.0f);

    ScratchFolder folder("lv2-change-request");
    const std::string path = folder.path() + "/tune.mid";
    const std::vector<uint8_t> bytes = buildMidiFileBytes(tuneInEMajor(), kExportAll);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    Lv2Module module;
    Lv2Host host;
    ChangeRequestingHost requesting;
    Lv2Instance plugin(module, host, &requesting.feature);
    requesting.plugin = &plugin;
    plugin.activate();
    for (const auto& [symbol, port] : ports)
        plugin.control(port.index - Lv2Instance::kFirstControlPort) = port.byDefault;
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

    std::vector<Request> asked = requesting.requests;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<Request>{{key.index, 4.0f}, {scale.index, 0.0f}, {tempo.index, 96.0f}}));
    EXPECT_EQ(plugin.control(key.index - Lv2Instance::kFirstControlPort), 4.0f);
    EXPECT_EQ(plugin.control(scale.index - Lv2Instance::kFirstControlPort), 0.0f);
    EXPECT_EQ(plugin.control(tempo.index - Lv2Instance::kFirstControlPort), 96.0f);
    EXPECT_EQ(plugin.control(kStatusParameter), kStatusKeySuggested) << "no setting came back changed";
}

} // namespace
} // namespace brinmoor::test
