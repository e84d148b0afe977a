// SPDX-License-Identifier: ISC
#include "AtomicFileWrite.h"
#include "BatchReport.h"
#include "CliOptions.h"
#include "Commands.h"
#include "InputFiles.h"
#include "JsonText.h"
#include "MidiFileWriter.h"
#include "PluginImport.h"
#include "Progress.h"
#include "ProposalOptions.h"
#include "SameFile.h"
#include "StateTexts.h"
#include "UserError.h"

#include <filesystem>
#include <ostream>

namespace brinmoor::cli {

namespace {

// The command's own description first, then the shared proposal options, then the options only
// propose reads.
const std::string kProposeUsage =
    std::string("uso: brinmoor propose ARCHIVO.mid... | CARPETA... --out CARPETA [opciones]\n"
                "  Escribe original.mid y las tres propuestas (1-cercana.mid, 2-alternativa.mid,\n"
                "  3-explorar.mid) tal como las exporta el plug-in tras importar el archivo. Con varios\n"
                "  archivos o una carpeta, una subcarpeta por frase y una tabla con el resultado.\n") +
    proposalUsage() +
    "  --mode M         all, melody o chords (all)\n"
    "  --texts          ademas, el texto de notas de cada fase (.notes.txt)\n"
    "  --json           el resultado en JSON\n";

// One output file: its base name on disk and the label used in result and skip lines.
struct Variant {
    const char* file;
    const char* label;
};
// Index i matches set.phrases[i]: 0 is the imported phrase, 1 to 3 the proposals.
const Variant kVariants[4] = {{"original", "ORIGINAL"},
                              {"1-cercana", "1 / CERCANA"},
                              {"2-alternativa", "2 / ALTERNATIVA"},
                              {"3-explorar", "3 / EXPLORAR"}};

// Paths go through u8path and back to u8string, so UTF-8 names keep their characters on systems
// whose native path encoding is not UTF-8.
std::string joinPath(const std::string& dir, const std::string& name) {
    return (std::filesystem::u8path(dir) / std::filesystem::u8path(name)).u8string();
}

// Copies the characters byte for byte, with no conversion or line-ending change.
std::vector<uint8_t> textBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// mode is handed unchanged to buildMidiFileBytes; texts adds a .notes.txt file beside each
// variant.
struct ProposeRequest {
    ProposalChoices choices;
    int mode = 0;
    bool texts = false;
};

// What one phrase gave: the lines a single run prints, the skipped variants and the outcome.
struct ProposeResult {
    FileOutcome outcome;
    std::vector<std::string> lines;   // results, for the standard output
    std::vector<std::string> skipped; // variants with nothing to export, for the standard error
    std::vector<std::string> written; // paths
    bool usageError = false;          // a lock beyond the phrase's notes
};

// Import first, then the suggested settings, then the user's choices on top. Locks and the
// same-file check are tested before any output file is written. Throws UsageError for a lock
// beyond the phrase and UserError for a refused import.
ProposeResult proposeOne(const std::string& source, const std::string& dir, const ProposeRequest& request) {
    ProposeResult r;
    r.outcome.file = source;
    ImportedPhrase imported = importMidiFile(source); // refusals propagate as UserError
    r.outcome.notes = imported.phrase.notes.size();
    r.outcome.key = std::string(keyName(imported.key.tonic)) + " " + scaleName(imported.key.scale);

    GenerationSettings settings = settingsAfterImport(imported);
    // Runs before the output folder is created, so a bad lock leaves nothing on disk.
    checkLocks(request.choices, imported.phrase.notes.size());
    for (const auto& [index, value] : request.choices.parameters)
        setParameter(settings, index, value);
    // Added to whatever locks the settings already hold after import, not in place of them.
    settings.lockedIds.insert(request.choices.locks.begin(), request.choices.locks.end());

    // A failure here is not reported; it can only show up at the writes below.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::u8path(dir), ec);
    // Refuse before anything is written, as the plug-in refuses to export over its source.
    for (const Variant& v : kVariants)
        if (isSameFile(joinPath(dir, std::string(v.file) + ".mid"), source))
            throw UserError("Elige otro nombre para conservar el MIDI original.");

    // Four phrases in kVariants order, built from the settings after the overrides.
    const ProposalSet set = buildProposalSet(imported.phrase, settings);
    // Reports the settings actually used, so a --key override shows here rather than the suggested
    // key.
    r.lines.push_back("Tonalidad: " + std::string(keyName(settings.integer(kKey))) + " " +
                      scaleName(settings.integer(kScale)) + ", estilo " +
                      styleName(settings.integer(kStyle)) + ", variante " +
                      std::to_string(settings.integer(kSeed)));
    for (int i = 0; i < 4; ++i) {
        // A copy, so the tempo override changes only the exported MIDI; the .notes.txt below is
        // formatted from the unchanged phrase.
        Phrase exported = set.phrases[static_cast<std::size_t>(i)];
        exported.tempo = static_cast<double>(settings.value(kTempo));
        const std::string path = joinPath(dir, std::string(kVariants[i].file) + ".mid");
        try {
            writeFileAtomically(path, buildMidiFileBytes(exported, request.mode));
            r.written.push_back(path);
            r.lines.push_back(std::string(kVariants[i].label) + ": " + path + " (" +
                              std::to_string(exported.notes.size()) + " notas)");
        } catch (const UserError& e) {
            // A selection with nothing in it (chords of the original, say) skips that file only.
            r.skipped.push_back(std::string(kVariants[i].label) + ": " + e.what());
        }
        // The text file is written even when that variant's MIDI was skipped, and a failure here
        // is not caught, so it leaves proposeOne.
        if (request.texts)
            writeFileAtomically(joinPath(dir, std::string(kVariants[i].file) + ".notes.txt"),
                                textBytes(formatNotesText(set.phrases[std::size_t(i)])));
    }
    if (!imported.phrase.notice.empty()) r.lines.push_back("Avisos: " + imported.phrase.notice);

    // Accepted when at least one MIDI file was written: 3 files give "3 archivos en DIR". With
    // none, the result is the first skip message, or empty when nothing was skipped.
    r.outcome.accepted = !r.written.empty();
    r.outcome.result = r.outcome.accepted ? std::to_string(r.written.size()) + " archivos en " + dir
                                          : (r.skipped.empty() ? std::string() : r.skipped.front());
    // Builds the JSON array body: quoted paths separated by ", ".
    std::string files;
    for (const std::string& w : r.written)
        files += (files.empty() ? "" : ", ") + jsonString(w);
    // key and scale come from the final settings, while outcome.key above holds the key suggested
    // at import, so the two can differ when --key or --scale is given.
    r.outcome.json = "{\"file\": " + jsonString(source) +
                     ", \"accepted\": " + (r.outcome.accepted ? "true" : "false") +
                     ", \"notes\": " + std::to_string(r.outcome.notes) +
                     ", \"key\": " + std::to_string(settings.integer(kKey)) +
                     ", \"keyName\": " + jsonString(keyName(settings.integer(kKey))) +
                     ", \"scale\": " + std::to_string(settings.integer(kScale)) +
                     ", \"scaleName\": " + jsonString(scaleName(settings.integer(kScale))) +
                     ", \"out\": " + jsonString(dir) + ", \"written\": [" + files + "]" +
                     ", \"notice\": " + jsonString(imported.phrase.notice) + "}";
    return r;
}

// An outcome for a file that failed as a whole: not accepted and zero notes.
FileOutcome refusedOutcome(const std::string& file, const std::string& message) {
    FileOutcome o;
    o.file = file;
    o.result = message;
    o.json =
        "{\"file\": " + jsonString(file) + ", \"accepted\": false, \"message\": " + jsonString(message) + "}";
    return o;
}

} // namespace

// Argument errors print the message and the usage text and return kExitUsage. One input runs
// directly; several inputs or a folder run as a batch with one subfolder per phrase.
int runPropose(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArguments parsed;
    ProposeRequest request;
    InputFiles input;
    try {
        // The shared proposal options plus mode and out; parseArguments is given no other names.
        std::vector<std::string> valued = kProposalOptions;
        valued.insert(valued.end(), {"mode", "out"});
        std::vector<std::string> flags = kProposalFlags;
        flags.insert(flags.end(), {"texts", "json", "help"});
        parsed = parseArguments(args, valued, flags);
        if (parsed.has("help")) {
            out << kProposeUsage;
            return kExitOk;
        }
        // Checked in the order the user most often misses them: first an input, then a non-empty
        // --out.
        if (parsed.positional.empty()) throw UsageError("Indica un archivo .mid.");
        if (!parsed.has("out") || parsed.get("out")->empty())
            throw UsageError("Indica la carpeta de salida con --out.");
        if (auto m = parsed.get("mode")) request.mode = parseMode(*m);
        request.choices = readProposalChoices(parsed);
        request.texts = parsed.has("texts");
    } catch (const UsageError& e) {
        err << e.what() << "\n" << kProposeUsage;
        return kExitUsage;
    }
    // collectInputFiles writes its own messages; a refusal there ends the command before anything
    // is read.
    if (!collectInputFiles(parsed.positional, input, err)) return kExitRefused;
    const std::string dir = *parsed.get("out");
    const bool json = parsed.has("json");

    // Skipped variants go to the standard error before the results, and --json replaces the result
    // lines with the single JSON object.
    if (!input.batch) {
        ProposeResult r;
        try {
            r = proposeOne(input.files[0], dir, request);
        } catch (const UsageError& e) {
            err << e.what() << "\n" << kProposeUsage;
            return kExitUsage;
        } catch (const UserError& e) {
            err << e.what() << "\n";
            return kExitRefused;
        }
        for (const std::string& line : r.skipped)
            err << line << "\n";
        if (json)
            out << r.outcome.json << "\n";
        else
            for (const std::string& line : r.lines)
                out << line << "\n";
        // A run in which every variant was skipped is a refusal, even though no exception was
        // thrown.
        return r.outcome.accepted ? kExitOk : kExitRefused;
    }

    // folders is passed to outputFolderName on every call and kept across the whole batch.
    std::vector<FileOutcome> outcomes;
    std::vector<std::string> folders;
    {
        Progress progress(input.files.size());
        for (std::size_t i = 0; i < input.files.size(); ++i) {
            const std::string& file = input.files[i];
            progress.show(i, file);
            const std::string subfolder = joinPath(dir, outputFolderName(file, folders));
            try {
                outcomes.push_back(proposeOne(file, subfolder, request).outcome);
            } catch (const std::runtime_error& e) { // a refusal, or a lock this phrase does not have
                outcomes.push_back(refusedOutcome(file, e.what()));
            }
        }
    }
    // The table and the exit code come from reportBatch.
    return reportBatch(outcomes, json, out);
}

} // namespace brinmoor::cli
