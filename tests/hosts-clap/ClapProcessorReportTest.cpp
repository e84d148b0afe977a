// Brinmoor Assistant changing its own parameters in a CLAP host: the host must hear of every
// change, so it never holds (and later sends back) a stale value.

#include "ClapTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brinmoor::test {
namespace {

using hosts::ClapPlugin;
using hosts::InputEvents;
using hosts::ProcessResult;

constexpr uint32_t kKeyId = 0, kScaleId = 1, kTempoId = 10, kPlayId = 14, kRecordId = 16, kStatusId = 19;

// What the host believes each parameter holds: its own writes plus everything the plug-in reported.
class HostView {
  public:
    explicit HostView(const ClapPlugin& plugin) {
        for (const hosts::ParamInfo& p : plugin.parameters())
            values[p.id] = plugin.parameterValue(p.id).value_or(NAN);
    }
    void write(InputEvents& events, uint32_t id, double value) {
        events.paramValue(0, id, value);
        values[id] = value;
    }
    void take(const ProcessResult& r) {
        for (const hosts::ParamValueEvent& e : r.paramValues)
            values[e.paramId] = e.value;
    }
    double operator[](uint32_t id) const { return values.at(id); }

  private:
    std::map<uint32_t, double> values;
};

TEST(ClapProcessorReport, RecordingStopsThePreviewAndTheHostSeesPlayReturnToZero) {
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
    HostView host(*plugin);

    InputEvents listen;
    host.write(listen, kPlayId, 1.0);
    host.take(plugin->process(512, listen));

    InputEvents record;
    host.write(record, kRecordId, 1.0);
    for (int block = 0; block < 3; ++block)
        host.take(plugin->process(512, block == 0 ? record : InputEvents()));

    EXPECT_EQ(plugin->parameterValue(kPlayId), 0.0);
    EXPECT_EQ(host[kPlayId], 0.0) << "the host still believes the preview runs";
    EXPECT_EQ(host[kRecordId], 1.0);
}

// A format-0 Standard MIDI File: 480 ticks per quarter, one tempo, then the notes one after another.
std::string midiFile(double bpm, const std::vector<int>& pitches, int ticksPerNote) {
    std::string track;
    auto put = [&track](std::initializer_list<int> bytes) {
        for (int b : bytes)
            track += static_cast<char>(b);
    };
    const int microsPerQuarter = static_cast<int>(60000000.0 / bpm + 0.5);
    put({0x00, 0xFF, 0x51, 0x03, (microsPerQuarter >> 16) & 0xFF, (microsPerQuarter >> 8) & 0xFF,
         microsPerQuarter & 0xFF});
    for (int pitch : pitches) {
        put({0x00, 0x90, pitch, 96});
        put({0x80 | ((ticksPerNote >> 7) & 0x7F), ticksPerNote & 0x7F, 0x80, pitch, 0});
    }
    put({0x00, 0xFF, 0x2F, 0x00});

    std::string file = "MThd";
    for (int b : {0, 0, 0, 6, 0, 0, 0, 1, 480 >> 8, 480 & 0xFF})
        file += static_cast<char>(b);
    file += "MTrk";
    const std::size_t n = track.size();
    for (int shift : {24, 16, 8, 0})
        file += static_cast<char>((n >> shift) & 0xFF);
    return file + track;
}

// A project holding only the path of a file to import (DPF's CLAP state layout).
std::string projectWithSource(const std::string& path) {
    std::string s = "__dpf_state_begin__";
    s += '\0';
    s += "source";
    s += '\0';
    s += path;
    s += '\0';
    s += "__dpf_state_end__";
    s += '\0';
    s += '\xfe';
    s += '\0';
    return s;
}

TEST(ClapProcessorReport, AnImportedPhraseSetsKeyScaleAndTempoInTheHost) {
    // D major, leaning on its tonic: D E F# A D' D at 90 BPM
    const std::string path = ::testing::TempDir() + "clap_import_" + std::to_string(::getpid()) + ".mid";
    {
        std::ofstream out(path, std::ios::binary);
        out << midiFile(90.0, {62, 64, 66, 69, 74, 62}, 480);
    }
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
    HostView host(*plugin);
    ASSERT_TRUE(plugin->loadState(projectWithSource(path)));

    // play on until the worker has suggested the key (status 1 or later), at most a few seconds
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool suggested = false;
    while (!suggested && std::chrono::steady_clock::now() < deadline) {
        host.take(plugin->process(512));
        const double status = plugin->parameterValue(kStatusId).value_or(NAN);
        ASSERT_NE(status, 6.0) << "the import failed";
        suggested = status == 1.0 || status == 3.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(suggested);
    for (int block = 0; block < 2; ++block)
        host.take(plugin->process(512));
    std::remove(path.c_str());

    EXPECT_EQ(plugin->parameterValue(kKeyId), 2.0) << "Re";
    EXPECT_EQ(plugin->parameterValue(kScaleId), 0.0) << "Mayor";
    // 666667 microseconds per quarter note
    EXPECT_NEAR(plugin->parameterValue(kTempoId).value_or(NAN), 90.0, 1e-3);
    EXPECT_EQ(host[kKeyId], 2.0);
    EXPECT_EQ(host[kScaleId], 0.0);
    EXPECT_EQ(host[kTempoId], plugin->parameterValue(kTempoId));
}

} // namespace
} // namespace brinmoor::test
