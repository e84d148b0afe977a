// SPDX-License-Identifier: ISC
#pragma once

// Phrases, files and a processor brought to a known state, shared by the processor tests.

#include "AssistantProcessor.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "ProcessorProbe.h"
#include "ScratchFolder.h"
#include "StateTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brinmoor::test {

constexpr int32_t Fs4 = 66, Gs4 = 68, Cs5 = 73, Ds5 = 75, E5 = 76;

// tuneInEMajor, far from the processor's defaults, is in Music.h.

// Four bars in C, the usual eight-note phrase of these tests.
inline Phrase tuneInC() {
    return phraseOf(
        {{0, 1, C4}, {1, 1, E4}, {2, 1, G4}, {3, 1, C5}, {4, 1, B4}, {5, 1, G4}, {6, 1, F4}, {7, 1, E4}});
}

inline std::string tempPath(const std::string& name) {
    const std::string path = brinmoor::test::programScratchFolder() / "brinmoor-" + name;
    std::remove(path.c_str());
    return path;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string writeMidi(const std::string& name, const Phrase& phrase) {
    const std::string path = tempPath(name);
    writeBytes(path, buildMidiFileBytes(phrase, kExportAll));
    return path;
}

inline bool idle(const AssistantProcessor& p) {
    return ProcessorProbe::idle(p);
}

// Applies a note-list state and waits until the restore has published its proposals.
inline void restorePhrase(AssistantProcessor& p, const Phrase& phrase) {
    p.setState("notes", formatNotesText(phrase).c_str());
    ASSERT_TRUE(eventually([&] { return ProcessorProbe::status(p) == kStatusProposalsReady && idle(p); }));
}

} // namespace brinmoor::test
