// SPDX-License-Identifier: ISC
#include "AtomicFileWrite.h"
#include "CliOptions.h"
#include "Commands.h"
#include "JsonText.h"
#include "Limits.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "PhraseExcerpt.h"
#include "SongFile.h"
#include "UserError.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace brinmoor::cli {

namespace {

const char* const kExcerptUsage =
    "uso: brinmoor excerpt CANCION.mid --bars A-B [--track N] --out FRASE.mid\n"
    "  Corta los compases A a B (contados desde 1 con los compases de la cancion) como una frase\n"
    "  que el plug-in importa: las notas que empiezan en esos compases, desde el pulso 0, cortadas\n"
    "  al final, con el tempo y el compas del inicio. Acepta canciones largas (hasta 32 MB).\n"
    "  --bars A-B   primer y ultimo compas, por ejemplo 9-16 (o un solo compas: 9)\n"
    "  --track N    solo la pista N del archivo (1 = la primera)\n"
    "  --out F      el archivo .mid de la frase\n";

// Accepts only one to seven decimal digits, so signs, spaces and values too large for stoull never
// reach it. An error names the whole --bars text: a bad part in "9-x" reports "9-x". The caller
// does the range checks.
uint64_t barNumber(const std::string& text, const std::string& whole) {
    if (text.empty() || text.size() > 7 || !std::all_of(text.begin(), text.end(), ::isdigit))
        throw UsageError("Valor no valido para --bars: " + whole);
    return std::stoull(text);
}

// --bars is "A-B" or a single "A", which means A-A. With "9-16" the dash is at 1, so firstBar is 9
// and lastBar is 16. "1-2-3" fails because "2-3" is not all digits. The caller must have checked
// that "bars" is present, since get() is dereferenced.
ExcerptRequest readRequest(const ParsedArguments& parsed) {
    ExcerptRequest r;
    const std::string bars = *parsed.get("bars");
    const std::size_t dash = bars.find('-');
    r.firstBar = barNumber(bars.substr(0, dash), bars);
    r.lastBar = dash == std::string::npos ? r.firstBar : barNumber(bars.substr(dash + 1), bars);
    if (r.firstBar < 1 || r.lastBar < r.firstBar || r.lastBar > kMaxBarNumber)
        throw UsageError("Valor no valido para --bars: " + bars);
    // --track takes one to five digits and may not be 0, so the stored number is 1-based. Whether
    // that track exists is checked against the song later, in excerptSong.
    if (auto t = parsed.get("track")) {
        if (t->empty() || t->size() > 5 || !std::all_of(t->begin(), t->end(), ::isdigit) ||
            std::stoul(*t) == 0)
            throw UsageError("Valor no valido para --track: " + *t);
        r.track = static_cast<uint32_t>(std::stoul(*t));
    }
    return r;
}

} // namespace

// There are two phases with different exits. Argument problems print the message and the usage
// text and return 2, before any file is opened. Problems with the song (a UserError from reading,
// cutting or checking) print only the message and return 1.
int runExcerpt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArguments parsed;
    ExcerptRequest request;
    try {
        parsed = parseArguments(args, {"bars", "track", "out"}, {"help"});
        if (parsed.has("help")) {
            out << kExcerptUsage;
            return kExitOk;
        }
        if (parsed.positional.size() != 1) throw UsageError("Indica un archivo .mid.");
        if (!parsed.has("bars")) throw UsageError("Indica los compases con --bars, por ejemplo --bars 1-8.");
        if (!parsed.has("out") || parsed.get("out")->empty())
            throw UsageError("Indica el archivo .mid de salida con --out.");
        request = readRequest(parsed);
    } catch (const UsageError& e) {
        err << e.what() << "\n" << kExcerptUsage;
        return kExitUsage;
    }

    std::string source, destination;
    // Refuses with exit 1 when --out names the input file, so the song is never overwritten.
    if (!inputAndOutput(parsed, source, destination, err)) return kExitRefused;
    try {
        const std::vector<uint8_t> song = readSongFileBytes(source);
        const Phrase phrase = excerptSong(song.data(), song.size(), request);
        const std::vector<uint8_t> bytes = buildMidiFileBytes(phrase, kExportAll);
        parseMidiFile(bytes); // what the plug-in's import would refuse is not written
        // Reached only when the round-trip parse above did not throw, so a phrase the importer
        // would refuse never reaches the destination.
        writeFileAtomically(destination, bytes);
        // The tempo shown is passed through clampTempo, while the phrase keeps the song's value.
        // Numbers use six significant digits, for reading.
        out << "Frase: " << destination << " (" << phrase.notes.size() << " notas, "
            << numberText(phrase.end(), 6) << " pulsos, " << numberText(clampTempo(phrase.tempo), 6)
            << " BPM, " << phrase.meterNumerator << "/" << phrase.meterDenominator << ")\n";
        // The notice is made of whole sentences, each ending in a space, appended by excerptSong.
        if (!phrase.notice.empty()) out << "Avisos: " << phrase.notice << "\n";
        return kExitOk;
    } catch (const UserError& e) {
        err << e.what() << "\n";
        return kExitRefused;
    }
}

} // namespace brinmoor::cli
