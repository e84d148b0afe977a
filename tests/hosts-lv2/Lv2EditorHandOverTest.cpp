// SPDX-License-Identifier: ISC
// The editor as an LV2 host opens it (Ardour, jalv, Carla): DPF's LV2 UI from the bundle's binary,
// with direct access to the plug-in instance, idled by the host, its port writes taken into the
// plug-in's ports and every changed port told back to it. After an import that sets key, scale and
// tempo, a host without change requests gets the processor's values from the editor, once each
// and on the ports of those three; a host that takes change requests gets them from the processor,
// and the editor writes none of them. A preview that ended leaves play off in a host without
// change requests, so the next ESCUCHAR plays. Needs an X display (the test runs under xvfb-run).

#include "Lv2TestHost.h"
#include "MidiFiles.h"
#include "Music.h"
#include "ScratchFolder.h"
#include "Waiting.h"
#include "lv2/data-access.h"
#include "lv2/instance-access.h"
#include "lv2/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

constexpr float kStatusKeySuggested = 1.0f;
constexpr uint32_t kStatusParameter = 19, kParameters = 22;

class Lv2Editor {
  public:
    Lv2Editor(const Lv2Module& module, Lv2Host& host, Lv2Instance& plugin) : plugin_(plugin) {
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(module.symbol("lv2ui_descriptor"));
        descriptor_ = entry != nullptr ? entry(0) : nullptr;
        if (descriptor_ == nullptr) throw std::runtime_error("no LV2 UI descriptor in the binary");
        map_ = {&host, mapUri};
        options_[0] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        dataAccess_.data_access = module.descriptor()->extension_data;
        mapFeature_ = {LV2_URID__map, &map_};
        optionsFeature_ = {LV2_OPTIONS__options, options_};
        instanceFeature_ = {LV2_INSTANCE_ACCESS_URI, plugin.handle()};
        dataFeature_ = {LV2_DATA_ACCESS_URI, &dataAccess_};
        const LV2_Feature* features[] = {&mapFeature_, &optionsFeature_, &instanceFeature_, &dataFeature_,
                                         nullptr};
        LV2UI_Widget widget = nullptr;
        ui_ = descriptor_->instantiate(descriptor_, kPluginUri, BRINMOOR_LV2_BUNDLE, write, this, &widget,
                                       features);
        if (ui_ == nullptr) throw std::runtime_error("the editor refuses to open");
        idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor_->extension_data(LV2_UI__idleInterface));
        for (uint32_t i = 0; i < kParameters; ++i)
            shown_[i] = plugin.control(i);
    }
    ~Lv2Editor() { descriptor_->cleanup(ui_); }

    // One idle call of the host's GUI thread, after telling the editor of the ports that changed.
    void idle() {
        for (uint32_t i = 0; i < kParameters; ++i) {
            const float value = plugin_.control(i);
            if (value == shown_[i]) continue;
            shown_[i] = value;
            descriptor_->port_event(ui_, Lv2Instance::kFirstControlPort + i, sizeof(float), 0, &value);
        }
        if (idle_ != nullptr) idle_->idle(ui_);
    }

    std::vector<PortWrite> writes; // the editor's writes to control ports

  private:
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                      const void* buffer) {
        // Messages for the plug-in's event input (states) are not needed here.
        if (protocol != 0 || size != sizeof(float)) return;
        auto* self = static_cast<Lv2Editor*>(controller);
        float value = 0.0f;
        std::memcpy(&value, buffer, sizeof value);
        self->writes.push_back({port, value});
        if (port >= Lv2Instance::kFirstControlPort &&
            port < Lv2Instance::kFirstControlPort + kInputParameters) {
            self->plugin_.control(port - Lv2Instance::kFirstControlPort) = value;
            self->shown_[port - Lv2Instance::kFirstControlPort] = value; // the editor knows its own write
        }
    }

    Lv2Instance& plugin_;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    LV2UI_Handle ui_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    LV2_URID_Map map_;
    LV2_Options_Option options_[1];
    LV2_Extension_Data_Feature dataAccess_{};
    LV2_Feature mapFeature_, optionsFeature_, instanceFeature_, dataFeature_;
    std::array<float, kParameters> shown_{};
};

TEST(Lv2EditorHandOver, TheEditorHandsOverKeyScaleAndTempoOnlyWhereTheHostTakesNoChangeRequests) {
    const std::map<std::string, ControlPort> ports = controlPorts();
    ASSERT_EQ(ports.size(), kInputParameters);
    const ControlPort key = ports.at("key"), scale = ports.at("scale"), tempo = ports.at("tempo");
    const std::vector<PortWrite> processorsValues{
        {key.index, 4.0f}, {scale.index, 0.0f}, {tempo.index, 96.0f}};
    ScratchFolder folder("lv2-editor-hand-over");
    const std::string path = folder / "tune.mid";
    ASSERT_TRUE(writeMidiFile(path, tuneInEMajor()));

    for (const bool takesChangeRequests : {false, true}) {
        SCOPED_TRACE(takesChangeRequests ? "a host with change requests (Carla, mod-host)"
                                         : "a host without change requests (Ardour 7.3, jalv)");
        Lv2Module module;
        Lv2Host host;
        ChangeRequestingHost requesting;
        Lv2Instance plugin(module, host, takesChangeRequests ? &requesting.feature : nullptr);
        requesting.plugin = &plugin;
        plugin.activate();
        setDefaults(plugin, ports);
        plugin.run();
        Lv2Editor editor(module, host, plugin);
        const auto round = [&] {
            plugin.run();
            editor.idle();
        };
        for (int i = 0; i < 12; ++i)
            round();
        ASSERT_TRUE(editor.writes.empty()) << "opening the editor writes nothing: " << editor.writes.front();

        plugin.restore({{std::string(kPluginUri) + "#source", {LV2_ATOM__Path, path}}});
        const auto portValue = [&](const ControlPort& p) {
            return plugin.control(p.index - Lv2Instance::kFirstControlPort);
        };
        ASSERT_TRUE(waitFor(
            [&] {
                round();
                return plugin.control(kStatusParameter) == kStatusKeySuggested && portValue(key) == 4.0f &&
                       portValue(scale) == 0.0f && portValue(tempo) == 96.0f;
            },
            std::chrono::seconds(10)))
            << "the host's ports: key " << portValue(key) << ", scale " << portValue(scale) << ", tempo "
            << portValue(tempo);
        for (int i = 0; i < 30; ++i) // more polls of the editor: nothing is handed over twice
            round();

        std::vector<PortWrite> fromEditor = editor.writes, fromProcessor = requesting.requests;
        std::sort(fromEditor.begin(), fromEditor.end());
        std::sort(fromProcessor.begin(), fromProcessor.end());
        EXPECT_EQ(fromEditor, takesChangeRequests ? std::vector<PortWrite>{} : processorsValues);
        EXPECT_EQ(fromProcessor, takesChangeRequests ? processorsValues : std::vector<PortWrite>{});
    }
}

// A preview that ends by itself in a host without change requests: the editor hands play = 0 to
// the host's port, once, so the next ESCUCHAR (a write of 1) changes the port and plays again.
// Left at 1, the port would not change and the preview would stay silent.
TEST(Lv2EditorHandOver, APreviewThatEndedLeavesPlayOffInTheHostAndTheNextEscucharPlays) {
    const std::map<std::string, ControlPort> ports = controlPorts();
    const uint32_t play = ports.at("play").index - Lv2Instance::kFirstControlPort;
    const uint32_t loop = ports.at("loop").index - Lv2Instance::kFirstControlPort;
    constexpr uint32_t kOutPeak = 21;
    Lv2Module module;
    Lv2Host host;
    Lv2Instance plugin(module, host);
    plugin.activate();
    setDefaults(plugin, ports);
    plugin.control(loop) = 0.0f; // BUCLE off
    plugin.run();
    Lv2Editor editor(module, host, plugin);
    // Four beats at 120 BPM, restored as a project holds them.
    plugin.restore({{"urn:distrho:notes",
                     {LV2_ATOM__String, "120 4 4 4\n0 1 60 100 0 0 0\n1 1 64 100 0 1 0\n2 1 67 100 0 2 0\n"
                                        "3 1 72 100 0 3 0\n"}}});
    int sounding = 0;
    const auto round = [&] {
        plugin.run();
        editor.idle();
        sounding += plugin.control(kOutPeak) > -89.0f ? 1 : 0;
    };
    ASSERT_TRUE(waitFor(
        [&] {
            round();
            return plugin.control(kStatusParameter) == 3.0f;
        },
        std::chrono::seconds(10)));
    editor.writes.clear();

    plugin.control(play) = 1.0f; // ESCUCHAR
    const auto fiveSeconds = static_cast<int>(5 * 48000 / Lv2Instance::kBlock);
    for (int i = 0; i < fiveSeconds; ++i)
        round();
    EXPECT_GT(sounding, 0);
    EXPECT_EQ(plugin.control(play), 0.0f) << "the host still shows the preview playing";
    EXPECT_EQ(editor.writes, (std::vector<PortWrite>{{ports.at("play").index, 0.0f}}));

    sounding = 0;
    plugin.control(play) = 1.0f; // the next ESCUCHAR
    for (int i = 0; i < 40; ++i)
        round();
    EXPECT_EQ(sounding, 40) << "the next ESCUCHAR plays";
}

} // namespace
} // namespace brinmoor::test
