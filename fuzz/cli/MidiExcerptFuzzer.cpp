// SPDX-License-Identifier: ISC
// Feeds arbitrary songs and bar ranges to `brinmoor excerpt`'s reader and cut. Refusals are fine; a
// crash, a read past the buffer (ASan), undefined behaviour (UBSan), a hang, or an excerpt that the
// plug-in's own import would refuse is not.
//
// Input: byte 0 picks the first bar (1..256), byte 1 the number of bars (1..32), byte 2 the track
// (0 = every track); the rest is the file.

#include "FuzzRequire.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "PhraseExcerpt.h"
#include "UserError.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace brinmoor;
using brinmoor::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    cli::ExcerptRequest request;
    request.firstBar = 1 + uint64_t{data[0]};
    request.lastBar = request.firstBar + data[1] % 32;
    if (data[2] != 0) request.track = uint32_t{data[2]} % 8;
    Phrase phrase;
    try {
        phrase = cli::excerptSong(data + 3, size - 3, request);
    } catch (const UserError&) {
        return 0;
    }
    require(!phrase.notes.empty() && phrase.notes.size() <= kMaxSourceNotes);
    require(std::isfinite(phrase.tempo) && phrase.tempo > 0);
    for (std::size_t i = 0; i < phrase.notes.size(); ++i) {
        const Note& n = phrase.notes[i];
        require(n.id == i && n.isChord == 0);
        require(n.start >= 0 && n.length > 0 && n.start + n.length <= kMaxImportBeats);
        require(i == 0 || phrase.notes[i - 1].start <= n.start);
        require(n.pitch >= 0 && n.pitch <= 127 && n.velocity >= 1 && n.velocity <= 127);
        require(n.channel >= 0 && n.channel <= 15 && n.channel != 9);
    }
    // What the command writes, the plug-in imports, note for note.
    const Phrase imported = parseMidiFile(buildMidiFileBytes(phrase, kExportAll));
    require(imported.notes.size() == phrase.notes.size());
    require(imported.meterNumerator == phrase.meterNumerator);
    require(imported.meterDenominator == phrase.meterDenominator);
    return 0;
}
