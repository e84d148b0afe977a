// SPDX-License-Identifier: ISC
#include "PhraseExcerpt.h"

#include "MeterMap.h"
#include "MidiFileWriter.h"
#include "SongFile.h"
#include "UserError.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brinmoor::cli {

namespace {

const char* const kTempoChangesNotice = "Cambios de tempo dentro del fragmento: se conserva el del inicio. ";
const char* const kMeterChangesNotice = "Cambios de compas dentro del fragmento: se conserva el del inicio. ";
const char* const kDrumsNotice = "Bateria del canal 10 omitida. ";

// Zero-based channel 9, which users see as channel 10.
constexpr int kDrumChannel = 9;

// First pass: the tempo and meter maps, from every track.
class MapCollector final : public SongVisitor {
  public:
    std::vector<SongTempo> tempos;
    std::vector<SongMeter> meters;

    void note(const SongNote&) override {}
    // The list grows before the check, so one change more than kMaxSongMapEvents stops the walk
    // with a UserError.
    void tempo(const SongTempo& t) override {
        tempos.push_back(t);
        if (tempos.size() > kMaxSongMapEvents) throw UserError("Demasiados cambios de tempo en la cancion.");
    }
    void meter(const SongMeter& m) override {
        meters.push_back(m);
        if (meters.size() > kMaxSongMapEvents) throw UserError("Demasiados cambios de compas en la cancion.");
    }
};

// Second pass: the notes that start inside the excerpt, in beats from its start.
class ExcerptNotes final : public SongVisitor {
  public:
    // `from` and `to` are in MeterMap units (ticks × 32) and bound the half-open span [from, to).
    ExcerptNotes(const ExcerptRequest& request, uint64_t from, uint64_t to, uint32_t division)
        : request(request), from(from), to(to), division(division) {}

    Phrase phrase;
    bool drums = false;

    // Filters in this order: track (the 1-based request against the 0-based n.track), then start
    // inside [from, to), then drums, which are only flagged. Start is in beats. At division 480
    // with `from` at 0, a note at tick 1920 starts at 1920×32 / (480×32) = 4 beats.
    void note(const SongNote& n) override {
        if (request.track && n.track + 1 != *request.track) return;
        const uint64_t on = n.onTick * MeterMap::kUnitsPerTick;
        if (on < from || on >= to) return;
        if (n.channel == kDrumChannel) {
            drums = true;
            return;
        }
        const double unitsPerBeat = double(division) * MeterMap::kUnitsPerTick;
        Note note;
        note.start = double(on - from) / unitsPerBeat;
        // A note within half an exported tick of the end starts, once written, at the end: it
        // belongs to the next bar.
        const double end = double(to - from) / unitsPerBeat;
        if (std::llround(note.start * kExportTicksPerQuarter) >= std::llround(end * kExportTicksPerQuarter))
            return;
        // At least one tick, as the importer measures notes; never past the excerpt's end.
        const double length = double(std::max<uint64_t>(n.offTick - n.onTick, 1)) / double(division);
        note.length = std::min(length, double(to - on) / unitsPerBeat);
        note.pitch = n.pitch;
        note.velocity = n.velocity;
        note.channel = n.channel;
        phrase.notes.push_back(note);
        // The check follows the push, so the first note past kMaxSourceNotes throws.
        if (phrase.notes.size() > kMaxSourceNotes) throw UserError("Maximo 8192 notas por frase.");
    }
    void tempo(const SongTempo&) override {}
    void meter(const SongMeter&) override {}

  private:
    const ExcerptRequest& request;
    uint64_t from, to;
    uint32_t division;
};

std::string barsText(const ExcerptRequest& r) {
    return std::to_string(r.firstBar) + "-" + std::to_string(r.lastBar);
}

} // namespace

// Walks the song twice. The first walk collects the tempo and meter changes that locate the bars;
// the second collects notes once the span is known. The notes are then sorted stably by start, so
// notes starting together keep file order, and numbered from 0 in that order.
Phrase excerptSong(const uint8_t* data, std::size_t size, const ExcerptRequest& request) {
    if (request.firstBar < 1 || request.lastBar < request.firstBar || request.lastBar > kMaxBarNumber)
        throw UserError("Compases no validos: " + barsText(request) + ".");

    MapCollector maps;
    const SongHeader header = walkSongFile(data, size, maps);
    // The range checks above repeat the command's checks, so direct callers also get a UserError.
    // The track is checked against the track count from the first walk's header.
    if (request.track && (*request.track < 1 || *request.track > header.tracks))
        throw UserError("La pista " + std::to_string(*request.track) + " no existe: la cancion tiene " +
                        std::to_string(header.tracks) + " pistas.");

    const MeterMap bars(header.division, maps.meters);
    const uint64_t from = bars.barStart(request.firstBar);
    // The excerpt ends where bar lastBar+1 begins, so bar B is included in full.
    const uint64_t to = bars.barStart(request.lastBar + 1);
    const double unitsPerBeat = double(header.division) * MeterMap::kUnitsPerTick;
    const double beats = double(to - from) / unitsPerBeat;
    // Beats are quarters: eight 3/4 bars make 24 beats, and eight 6/8 bars also make 24.
    if (beats > kMaxImportBeats)
        throw UserError("Los compases " + barsText(request) +
                        " duran mas de 256 pulsos: elige menos compases.");

    ExcerptNotes notes(request, from, to, header.division);
    walkSongFile(data, size, notes);
    Phrase phrase = std::move(notes.phrase);
    // An excerpt holding only drums, or only notes of other tracks, is refused here.
    if (phrase.notes.empty())
        throw UserError("No hay notas melodicas en los compases " + barsText(request) + ".");
    std::stable_sort(phrase.notes.begin(), phrase.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < phrase.notes.size(); ++i)
        phrase.notes[i].id = static_cast<uint32_t>(i);

    // The tempo in force at the cut; before the song's first tempo change, that first tempo (the
    // importer's choice for a whole file), and the importer's default when the song has none.
    std::vector<SongTempo> tempos = maps.tempos;
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const SongTempo& a, const SongTempo& b) { return a.tick < b.tick; });
    if (!tempos.empty()) {
        const SongTempo* inForce = &tempos.front();
        bool changes = false;
        // inForce ends as the last change at or before `from`, or as the first change when all
        // come later. A change inside the excerpt counts only when its value differs from that
        // tempo, so repeating an equal tempo adds no notice.
        for (const SongTempo& t : tempos) {
            const uint64_t at = t.tick * MeterMap::kUnitsPerTick;
            if (at <= from)
                inForce = &t;
            else if (at < to && t.microsPerQuarter != inForce->microsPerQuarter)
                changes = true;
        }
        // Converts microseconds per quarter to BPM: 500000 gives 120.
        phrase.tempo = 60000000.0 / double(inForce->microsPerQuarter);
        if (changes) phrase.notice += kTempoChangesNotice;
    }
    // The meter of the segment that holds the excerpt's first bar.
    const SongMeter meter = bars.meterAt(from);
    phrase.meterNumerator = meter.numerator;
    phrase.meterDenominator = meter.denominator;
    if (bars.changesWithin(from, to)) phrase.notice += kMeterChangesNotice;
    // Notices are appended in the fixed order tempo, meter, drums.
    if (notes.drums) phrase.notice += kDrumsNotice;
    return phrase;
}

} // namespace brinmoor::cli
