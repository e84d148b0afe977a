// SPDX-License-Identifier: ISC
// Feeds arbitrary bytes to the MIDI importer and to its bounded reader. Refusals are fine; a crash,
// a read past the buffer (ASan), undefined behaviour (UBSan), a hang or a broken invariant of an
// accepted phrase is not. An accepted phrase is also exported and imported again.

#include "FuzzRequire.h"
#include "MidiByteReader.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "UserError.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace brinmoor;
using brinmoor::fuzz::require;

namespace {

// The first byte sets where the reader's end lies; the rest is read as back-to-back quantities.
void walkVarLengths(const uint8_t* data, std::size_t size) {
    if (size == 0) return;
    MidiByteReader in(data + 1, size - 1);
    in.limitTo(std::min<std::size_t>(data[0], size - 1));
    try {
        while (!in.atEnd()) {
            const std::size_t before = in.position();
            const uint32_t value = in.readVarLength();
            require(value < (1u << 28));
            require(in.position() > before && in.position() - before <= 4 && in.position() <= in.end());
        }
    } catch (const UserError&) {
        require(in.position() <= in.end());
    }
}

bool isNotice(const std::string& notice) {
    const std::string parts[] = {"Solo notas: se omiten pedal, CC, bend, programas y SysEx. ",
                                 "Mapa de tempo reducido al primer tempo. ",
                                 "Bateria del canal 10 omitida. "};
    for (int mask = 0; mask < 8; ++mask) {
        std::string text;
        for (int i = 0; i < 3; ++i)
            if (mask & (1 << i)) text += parts[i];
        if (text == notice) return true;
    }
    return false;
}

void checkPhrase(const Phrase& p) {
    require(!p.notes.empty() && p.notes.size() <= kMaxSourceNotes);
    require(std::isfinite(p.tempo) && p.tempo > 0);
    require(p.meterNumerator >= 1 && p.meterNumerator <= 32);
    require(p.meterDenominator >= 1 && p.meterDenominator <= 32 &&
            (p.meterDenominator & (p.meterDenominator - 1)) == 0);
    require(isNotice(p.notice));
    for (std::size_t i = 0; i < p.notes.size(); ++i) {
        const Note& n = p.notes[i];
        require(n.id == i && n.isChord == 0);
        require(n.start >= 0 && n.length > 0 && n.start + n.length <= kMaxImportBeats);
        require(i == 0 || p.notes[i - 1].start <= n.start);
        require(n.pitch >= 0 && n.pitch <= 127 && n.velocity >= 1 && n.velocity <= 127);
        require(n.channel >= 0 && n.channel <= 15 && n.channel != 9);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    walkVarLengths(data, size);
    Phrase phrase;
    try {
        phrase = parseMidiFile(data, size);
    } catch (const UserError&) {
        return 0;
    }
    checkPhrase(phrase);
    // Every note of an accepted phrase can be written; reading it back may meet a limit (notes
    // that share a tick at 960 per quarter), but when it succeeds no note is lost.
    const std::vector<uint8_t> bytes = buildMidiFileBytes(phrase, kExportAll);
    try {
        const Phrase again = parseMidiFile(bytes);
        require(again.notes.size() == phrase.notes.size());
        require(again.meterNumerator == phrase.meterNumerator &&
                again.meterDenominator == phrase.meterDenominator);
    } catch (const UserError&) {
    }
    return 0;
}
