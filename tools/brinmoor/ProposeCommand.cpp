#include "AtomicFileWrite.h"
#include "CliOptions.h"
#include "Commands.h"
#include "MidiFileWriter.h"
#include "PluginSession.h"
#include "SameFile.h"
#include "StateTexts.h"
#include "UserError.h"

#include <filesystem>
#include <ostream>

namespace brinmoor::cli {

namespace {

const char* const kProposeUsage =
    "uso: brinmoor propose ARCHIVO.mid --out CARPETA [opciones]\n"
    "  Escribe original.mid y las tres propuestas (1-cercana.mid, 2-alternativa.mid,\n"
    "  3-explorar.mid) tal como las exporta el plug-in tras importar el archivo.\n"
    "  --key K          tonalidad: 0..11, Do..Si o C..B (por defecto la sugerida)\n"
    "  --scale S        0..3, Mayor, \"Menor natural\", Dorica, \"Pentatonica menor\"\n"
    "  --correct P      corregir notas, 0..100 (100)\n"
    "  --quantize P     ajustar ritmo, 0..100 (70)\n"
    "  --swing P        0..60 (0)\n"
    "  --length P       duracion, 25..175 (100)\n"
    "  --preserve P     conservar idea, 0..100 (80)\n"
    "  --style S        0..3 o Sencilla, Ritmica, Suave, Tensa (Sencilla)\n"
    "  --chords         completar acordes\n"
    "  --seed N         variante, 0..9999 (1)\n"
    "  --tempo T        30..240 BPM (por defecto el del archivo)\n"
    "  --lock IDS       notas bloqueadas, por ejemplo 0,3,7\n"
    "  --mode M         all, melody o chords (all)\n"
    "  --texts          ademas, el texto de notas de cada fase (.notes.txt)\n";

struct Variant {
    const char* file;
    const char* label;
};
const Variant kVariants[4] = {{"original", "ORIGINAL"},
                              {"1-cercana", "1 / CERCANA"},
                              {"2-alternativa", "2 / ALTERNATIVA"},
                              {"3-explorar", "3 / EXPLORAR"}};

std::string joinPath(const std::string& dir, const std::string& name) {
    return (std::filesystem::u8path(dir) / std::filesystem::u8path(name)).u8string();
}

} // namespace

int runPropose(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArguments parsed;
    GenerationSettings settings;
    ImportedPhrase imported;
    int mode = 0;
    try {
        parsed = parseArguments(args,
                                {"key", "scale", "correct", "quantize", "swing", "length", "preserve",
                                 "style", "seed", "tempo", "lock", "mode", "out"},
                                {"chords", "texts", "help"});
        if (parsed.has("help")) {
            out << kProposeUsage;
            return kExitOk;
        }
        if (parsed.positional.size() != 1) throw UsageError("Indica un archivo .mid.");
        if (!parsed.has("out") || parsed.get("out")->empty())
            throw UsageError("Indica la carpeta de salida con --out.");
        if (auto m = parsed.get("mode")) mode = parseMode(*m);
    } catch (const UsageError& e) {
        err << e.what() << "\n" << kProposeUsage;
        return kExitUsage;
    }

    const std::string source = parsed.positional[0];
    try {
        imported = importMidiFile(source);
    } catch (const UserError& e) {
        err << e.what() << "\n";
        return kExitRefused;
    }

    try {
        settings = settingsAfterImport(imported);
        if (auto v = parsed.get("key")) setParameter(settings, kKey, parseKey(*v));
        if (auto v = parsed.get("scale")) setParameter(settings, kScale, parseScale(*v));
        if (auto v = parsed.get("style")) setParameter(settings, kStyle, parseStyle(*v));
        const std::pair<const char*, ParameterIndex> numeric[] = {
            {"correct", kCorrect},   {"quantize", kQuantize}, {"swing", kSwing}, {"length", kLength},
            {"preserve", kPreserve}, {"seed", kSeed},         {"tempo", kTempo}};
        for (const auto& [name, index] : numeric)
            if (auto v = parsed.get(name)) setParameter(settings, index, parseNumber(name, *v));
        if (parsed.has("chords")) setParameter(settings, kChords, 1.0);
        if (auto v = parsed.get("lock")) {
            for (unsigned long id : parseIdList(*v)) {
                if (id >= imported.phrase.notes.size())
                    throw UsageError("La nota " + std::to_string(id) + " no existe: el archivo tiene " +
                                     std::to_string(imported.phrase.notes.size()) + " notas.");
                settings.lockedIds.insert(static_cast<uint32_t>(id));
            }
        }
    } catch (const UsageError& e) {
        err << e.what() << "\n" << kProposeUsage;
        return kExitUsage;
    }

    const std::string dir = *parsed.get("out");
    try {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::u8path(dir), ec);
        // Refuse before anything is written, as the plug-in refuses to export over its source.
        for (const Variant& v : kVariants)
            if (isSameFile(joinPath(dir, std::string(v.file) + ".mid"), source))
                throw UserError("Elige otro nombre para conservar el MIDI original.");

        const ProposalSet set = buildProposalSet(imported.phrase, settings);
        out << "Tonalidad: " << keyName(settings.integer(kKey)) << " " << scaleName(settings.integer(kScale))
            << ", estilo " << styleName(settings.integer(kStyle)) << ", variante " << settings.integer(kSeed)
            << "\n";
        int written = 0;
        for (int i = 0; i < 4; ++i) {
            Phrase exported = set.phrases[static_cast<std::size_t>(i)];
            exported.tempo = static_cast<double>(settings.value(kTempo));
            const std::string path = joinPath(dir, std::string(kVariants[i].file) + ".mid");
            try {
                writeFileAtomically(path, buildMidiFileBytes(exported, mode));
                ++written;
                out << kVariants[i].label << ": " << path << " (" << exported.notes.size() << " notas)\n";
            } catch (const UserError& e) {
                // A selection with nothing in it (chords of the original, say) skips that file only.
                err << kVariants[i].label << ": " << e.what() << "\n";
            }
            if (parsed.has("texts"))
                writeFileAtomically(joinPath(dir, std::string(kVariants[i].file) + ".notes.txt"), [&] {
                    const std::string text = formatNotesText(set.phrases[std::size_t(i)]);
                    return std::vector<uint8_t>(text.begin(), text.end());
                }());
        }
        if (!imported.phrase.notice.empty()) out << "Avisos: " << imported.phrase.notice << "\n";
        return written > 0 ? kExitOk : kExitRefused;
    } catch (const UserError& e) {
        err << e.what() << "\n";
        return kExitRefused;
    }
}

} // namespace brinmoor::cli
