// SPDX-License-Identifier: ISC
// MIDI import and export speed. The import of a 4 MiB file is measured beside a plain pass over the
// same bytes (the floor any parser sits on); the export of 8192 notes is measured as building the
// bytes alone and as building plus the atomic write (with its flushes to disk).

#include "AtomicFileWrite.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

using namespace brinmoor;

namespace {

void put(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

// A 16-track file of at most 4 MiB in the shape of a heavy real one: 8192 melody notes (a sixteenth
// apart, 512 per track) buried in pitch-bend streams under running status and a hi-hat on
// channel 10, at 960 ticks per quarter.
std::vector<uint8_t> heavyFile() {
    constexpr int kTracks = 16, kNotesPerTrack = 512;
    constexpr std::size_t kTarget = kMaxMidiFileBytes;
    const std::size_t perNoteFixed = 4 + 5 + 3 + 4 + 4 + 4 + 4; // note, bend head, drums, note-off
    const std::size_t budget = (kTarget - 14 - kTracks * (8 + 4)) / kTracks / kNotesPerTrack;
    const std::size_t bends = (budget - perNoteFixed) / 3;
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x03, 0xC0};
    for (int t = 0; t < kTracks; ++t) {
        const uint8_t ch = static_cast<uint8_t>(t < 9 ? t : t + 1 > 15 ? 0 : t + 1);
        std::vector<uint8_t> e;
        for (int i = 0; i < kNotesPerTrack; ++i) {
            const uint8_t pitch = static_cast<uint8_t>(48 + (i * 7 + t) % 36);
            put(e, {0, uint8_t(0x90 | ch), pitch, 90});
            put(e, {0, uint8_t(0xE0 | ch), 0, 64});
            for (std::size_t b = 0; b < bends; ++b)
                put(e, {0, uint8_t(b & 0x7F), 64});
            put(e, {0, 0x99, 42, 70, 0, 0x89, 42, 0});
            put(e, {0x81, 0x70, uint8_t(0x80 | ch), pitch, 0}); // 240 ticks later
        }
        put(e, {0, 0xFF, 0x2F, 0});
        const auto n = static_cast<uint32_t>(e.size());
        put(file, {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        file.insert(file.end(), e.begin(), e.end());
    }
    return file;
}

Phrase exportPhrase() {
    Phrase p;
    p.tempo = 123;
    for (int i = 0; i < 8192; ++i) {
        Note n;
        n.start = i * 0.03125;
        n.length = 0.1 + (i % 5) * 0.01;
        n.pitch = 40 + (i * 5) % 48;
        n.velocity = 30 + i % 90;
        n.channel = i % 4;
        n.id = static_cast<uint32_t>(i);
        p.notes.push_back(n);
    }
    return p;
}

const std::vector<uint8_t>& file4MiB() {
    static const std::vector<uint8_t> bytes = heavyFile();
    return bytes;
}

void BM_PlainPassOver4MiB(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = file4MiB();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        uint64_t sum = std::accumulate(bytes.begin(), bytes.end(), uint64_t{0});
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlainPassOver4MiB)->Unit(benchmark::kMillisecond);

void BM_ParseMidiFile4MiB(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = file4MiB();
    std::size_t notes = 0;
    for (auto _ : state) {
        const Phrase p = parseMidiFile(bytes);
        notes = p.notes.size();
        benchmark::DoNotOptimize(notes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_ParseMidiFile4MiB)->Unit(benchmark::kMillisecond);

void BM_BuildMidiFile8192Notes(benchmark::State& state) {
    const Phrase p = exportPhrase();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = buildMidiFileBytes(p, kExportAll);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_BuildMidiFile8192Notes)->Unit(benchmark::kMicrosecond);

// Baseline for the export: one plain pass over the bytes it builds.
void BM_PlainPassOverExportBytes(benchmark::State& state) {
    const std::vector<uint8_t> bytes = buildMidiFileBytes(exportPhrase(), kExportAll);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        uint64_t sum = std::accumulate(bytes.begin(), bytes.end(), uint64_t{0});
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlainPassOverExportBytes)->Unit(benchmark::kMicrosecond);

// Build and write atomically into a folder: the system's temporary folder (a disk, usually) and,
// when present, /dev/shm (memory, so the flushes cost nothing).
void BM_BuildAndWriteMidiFile8192Notes(benchmark::State& state, const char* base) {
    std::error_code ec;
    if (!std::filesystem::is_directory(base, ec)) {
        state.SkipWithError("folder missing");
        return;
    }
    std::string folder = std::string(base) + "/brinmoor-bench-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("cannot create a folder");
        return;
    }
    const Phrase p = exportPhrase();
    const std::string path = folder + "/propuesta.mid";
    for (auto _ : state)
        writeFileAtomically(path, buildMidiFileBytes(p, kExportAll));
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK_CAPTURE(BM_BuildAndWriteMidiFile8192Notes, tmp, "/tmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildAndWriteMidiFile8192Notes, shm, "/dev/shm")->Unit(benchmark::kMicrosecond);

} // namespace
