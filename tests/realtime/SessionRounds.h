// SPDX-License-Identifier: ISC
#pragma once

// A user's round with a phrase at the size limit, as the plug-in sees it: import it from a .mid
// file, generate the three proposals, then preview one of them while the editor polls its texts.
// And the process's peak resident memory, which Linux measures from any chosen moment on, so
// that rounds repeated in one process can be compared.

#include "AudioSession.h"
#include "MidiFileWriter.h"
#include "StatusCode.h"
#include "Waiting.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>

namespace brinmoor::test {

// Four voices moving across three octaves, four notes every 240/2048 beat: 8192 notes fill 240
// beats.
inline Phrase phraseOfNotes(uint32_t count) {
    Phrase p;
    p.tempo = 120.0;
    for (uint32_t i = 0; i < count; ++i) {
        Note n;
        n.start = static_cast<double>(i / 4) * (240.0 / 2048.0);
        n.length = 0.1 + 0.25 * static_cast<double>(i % 3);
        n.pitch = 48 + static_cast<int32_t>((i * 5 + (i / 4) * 7) % 36);
        n.velocity = 40 + static_cast<int32_t>(i % 80);
        n.id = i;
        p.notes.push_back(n);
    }
    return p;
}

// The largest phrase an import takes.
inline Phrase fullSizePhrase() {
    return phraseOfNotes(8192);
}

inline bool writeMidiFile(const std::string& path, const Phrase& phrase) {
    const std::vector<uint8_t> bytes = buildMidiFileBytes(phrase, 0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The value in KiB of a "Key: value kB" line of a /proc file (0 if it has none).
inline long procKiB(const char* path, const std::string& wanted) {
    std::ifstream in(path);
    std::string key;
    while (in >> key) {
        if (key == wanted) {
            long kib = 0;
            in >> kib;
            return kib;
        }
        std::getline(in, key);
    }
    return 0;
}

// The highest resident set size of this process since the last reset, in KiB (0 if unknown).
inline long peakResidentKiB() {
    return procKiB("/proc/self/status", "VmHWM:");
}

// The process's resident size now, in KiB (0 if unknown), counted page by page from its mappings,
// so exact, unlike the kernel's running counters behind the peak above.
inline long residentKiB() {
    return procKiB("/proc/self/smaps_rollup", "Rss:");
}

// glibc raises its mmap threshold the first time a large block is freed, after which blocks of that
// size stay in the heap: a fresh process would then show the first rounds' allocator warming up
// rather than what the session holds. With the threshold fixed, every block above it (phrases,
// playback lists and texts at this size) is mapped and unmapped as the code allocates and frees it.
inline void mapLargeBlocksAlways() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

// Starts a new peak at the present resident size.
inline bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// The worker runs on its own while the host waits; no blocks run meanwhile (a stopped transport),
// so which sets the audio thread holds at a publication does not depend on timing.
template <class Condition> bool waitForWorker(Condition condition) {
    return waitFor(condition, std::chrono::seconds(60), std::chrono::milliseconds(2));
}

// One round: import, generate, two seconds of preview of proposal 1 with the editor's polls.
// Returns false when a step did not end as it should.
inline bool importGenerateAndPreview(AudioSession& s, const std::string& midiPath) {
    AssistantProcessor& p = s.processor;
    const auto reached = [&](int32_t status) {
        const float now = p.getParameterValue(kStatus);
        return now == static_cast<float>(status) || now == static_cast<float>(kStatusFailed);
    };
    p.setState("source", midiPath.c_str());
    if (!waitForWorker([&] { return reached(kStatusKeySuggested); }) ||
        p.getParameterValue(kStatus) != static_cast<float>(kStatusKeySuggested))
        return false;
    p.setState("generate", "");
    if (!waitForWorker([&] { return reached(kStatusProposalsReady); }) ||
        p.getParameterValue(kStatus) != static_cast<float>(kStatusProposalsReady))
        return false;
    s.set(kVariation, 1.0f);
    s.set(kLoop, 1.0f);
    s.set(kPlay, 1.0f);
    std::size_t polled = 0;
    for (int block = 0; block < 375; ++block) {
        s.block();
        if (block % 25 == 0) polled += p.infoText().size() + p.viewText().size();
    }
    s.set(kPlay, 0.0f);
    s.block();
    return polled > 0 && s.value(kPosition) > 0.0f;
}

} // namespace brinmoor::test
