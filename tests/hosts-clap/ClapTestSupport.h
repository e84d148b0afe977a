// SPDX-License-Identifier: ISC
#pragma once

// Shared set-up of the CLAP host tests: the built plug-in and the probe, each loaded once per
// test program as a DAW keeps a module loaded while it creates instances.

#include "ClapModule.h"
#include "ClapPlugin.h"
#include "DpfStateBlob.h"
#include "Music.h"
#include "ScratchFolder.h"
#include "Waiting.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace brinmoor::test {

constexpr const char* kAssistantId = "audio.brinmoor.assistant";
constexpr const char* kProbeId = "audio.brinmoor.clap-probe";

inline hosts::ClapModule& assistantModule() {
    static hosts::ClapModule module(BRINMOOR_CLAP_PATH);
    return module;
}

inline hosts::ClapModule& probeModule() {
    static hosts::ClapModule module(BRINMOOR_CLAP_PROBE_PATH);
    return module;
}

inline std::unique_ptr<hosts::ClapPlugin> newAssistant() {
    return std::make_unique<hosts::ClapPlugin>(assistantModule(), kAssistantId);
}

inline std::unique_ptr<hosts::ClapPlugin> newProbe() {
    return std::make_unique<hosts::ClapPlugin>(probeModule(), kProbeId);
}

inline bool allFinite(const std::vector<std::vector<float>>& channels) {
    for (const auto& channel : channels)
        for (float s : channel)
            if (!std::isfinite(s)) return false;
    return true;
}

inline float peak(const std::vector<std::vector<float>>& channels) {
    float p = 0.0f;
    for (const auto& channel : channels)
        for (float s : channel)
            p = std::fmax(p, std::fabs(s));
    return p;
}

// The last value the plug-in reported for a parameter in a list of output events, or NAN.
inline double lastReported(const std::vector<hosts::ParamValueEvent>& events, uint32_t paramId) {
    double value = NAN;
    for (const hosts::ParamValueEvent& e : events)
        if (e.paramId == paramId) value = e.value;
    return value;
}

// The key and value pairs of one section of a saved project, in order (DPF's CLAP state layout:
// zero-separated fields, a section between its begin and end markers).
inline std::vector<std::pair<std::string, std::string>>
savedSection(const std::string& project, const std::string& begin, const std::string& end) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : project) {
        if (c == '\0') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    bool inside = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == begin)
            inside = true;
        else if (fields[i] == end)
            inside = false;
        else if (inside && i + 1 < fields.size())
            pairs.emplace_back(fields[i], fields[i + 1]), ++i;
    }
    return pairs;
}

// The states of a saved project, by key.
inline std::map<std::string, std::string> savedStates(const std::string& project) {
    std::map<std::string, std::string> states;
    for (auto& [key, value] : savedSection(project, "__dpf_state_begin__", "__dpf_state_end__"))
        states[key] = value;
    return states;
}

// The parameters of a saved project, by symbol, in the order they were saved.
inline std::vector<std::pair<std::string, std::string>> savedParameters(const std::string& project) {
    return savedSection(project, "__dpf_parameters_begin__", "__dpf_parameters_end__");
}

// A format-0 Standard MIDI File: 480 ticks per quarter, one tempo, then the notes one after another.
inline std::string midiFile(double bpm, const std::vector<int>& pitches, int ticksPerNote) {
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

// A saved state holding one key and value, in DPF's CLAP state layout.
inline std::string stateWith(const std::string& key, const std::string& value) {
    return brinmoor::test::dpfStateBlob({{key, value}});
}

// A project holding only the path of a file to import.
inline std::string projectWithSource(const std::string& path) {
    return stateWith("source", path);
}

// Writes D E F# A D' D (quarter notes, 90 BPM) to a temporary .mid file: a phrase in D major
// ("Re", "Mayor") that leans on its tonic. Returns the path.
inline std::string writeDMajorPhrase(const std::string& tag) {
    const std::string path =
        brinmoor::test::programScratchFolder() / "clap_" + tag + "_" + std::to_string(::getpid()) + ".mid";
    std::ofstream out(path, std::ios::binary);
    out << midiFile(90.0, {D4, E4, 66, A4, 74, D4}, 480);
    return path;
}

// Plays blocks until the processor's status is one of the wanted codes, handing every block's
// result to the caller; false after ten seconds or on a failure (status 6).
inline bool playUntilStatus(hosts::ClapPlugin& plugin, std::initializer_list<double> wanted,
                            const std::function<void(const hosts::ProcessResult&)>& onBlock) {
    constexpr uint32_t kStatusId = 19;
    bool reached = false;
    brinmoor::test::waitFor(
        [&] {
            onBlock(plugin.process(512));
            const double status = plugin.parameterValue(kStatusId).value_or(NAN);
            for (double w : wanted)
                reached = reached || status == w;
            return reached || status == 6.0;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(5));
    return reached;
}

// Status 1 (key suggested) or 3 (proposals ready): the worker has read an imported phrase.
inline bool playUntilKeySuggested(hosts::ClapPlugin& plugin,
                                  const std::function<void(const hosts::ProcessResult&)>& onBlock) {
    return playUntilStatus(plugin, {1.0, 3.0}, onBlock);
}

constexpr uint32_t kInputParameterCount = 18; // ids 0..17; the four outputs follow

// What a host keeps of an instance in its project: the phrase, the locks, the source path and
// every input parameter (as text, so that one map compares them all and names what differs).
inline std::map<std::string, std::string> heldByProject(const hosts::ClapPlugin& plugin) {
    std::map<std::string, std::string> held;
    const auto states = savedStates(plugin.saveState().value_or(""));
    for (const char* key : {"notes", "locks", "source"})
        held[key] = states.count(key) == 1 ? states.at(key) : "(missing)";
    for (uint32_t id = 0; id < kInputParameterCount; ++id) {
        std::ostringstream value;
        value.precision(17);
        value << plugin.parameterValue(id).value_or(NAN);
        held["parameter " + std::to_string(id)] = value.str();
    }
    return held;
}

// An active instance holding the phrase of a .mid file with the given notes locked and the given
// settings, once the worker has read the file and restored the locks.
inline std::unique_ptr<hosts::ClapPlugin>
assistantHolding(const std::string& midiPath, const std::string& locks,
                 std::initializer_list<std::pair<uint32_t, double>> settings) {
    auto plugin = newAssistant();
    EXPECT_TRUE(plugin->activate(48000.0, 1, 512));
    EXPECT_TRUE(plugin->loadState(projectWithSource(midiPath)));
    EXPECT_TRUE(playUntilKeySuggested(*plugin, [](const hosts::ProcessResult&) {}));
    EXPECT_TRUE(plugin->loadState(stateWith("locks", locks)));
    hosts::InputEvents events;
    for (const auto& [id, value] : settings)
        events.paramValue(0, id, value);
    plugin->process(512, events);
    EXPECT_TRUE(playUntilStatus(*plugin, {1.0, 3.0}, [](const hosts::ProcessResult&) {}));
    return plugin;
}

} // namespace brinmoor::test
