// SPDX-License-Identifier: ISC
#include "BatchReport.h"
#include "CliOptions.h"
#include "Commands.h"
#include "InputFiles.h"
#include "JsonText.h"
#include "PluginImport.h"
#include "Progress.h"
#include "UserError.h"

#include <ostream>

namespace brinmoor::cli {

namespace {

// Printed to `out` for --help and to `err` after a usage error.
const char* const kAnalyzeUsage =
    "uso: brinmoor analyze ARCHIVO.mid... | CARPETA... [--json]\n"
    "  Muestra tempo, compas, numero de notas, tonalidad sugerida y avisos. Con varios archivos o\n"
    "  una carpeta (y sus subcarpetas), una tabla con el resultado de cada archivo.\n"
    "  --json   la misma informacion en JSON\n";

// Builds one JSON object by string concatenation: strings go through jsonString, numbers through
// numberText or to_string. The object always ends in "}", which the batch path relies on when it
// inserts a field before that last character.
std::string analysisJson(const std::string& file, const ImportedPhrase& imported) {
    const Phrase& p = imported.phrase;
    return "{\"file\": " + jsonString(file) + ", \"tempo\": " + numberText(p.tempo) + ", \"meter\": [" +
           std::to_string(p.meterNumerator) + ", " + std::to_string(p.meterDenominator) + "]" +
           ", \"notes\": " + std::to_string(p.notes.size()) + ", \"length\": " + numberText(p.end()) +
           ", \"key\": " + std::to_string(imported.key.tonic) +
           ", \"keyName\": " + jsonString(keyName(imported.key.tonic)) +
           ", \"scale\": " + std::to_string(imported.key.scale) +
           ", \"scaleName\": " + jsonString(scaleName(imported.key.scale)) +
           ", \"notice\": " + jsonString(p.notice) + "}";
}

// The same facts as analysisJson, laid out as labelled lines for a person to read. The key is
// printed both by name and as its tonic and scale numbers.
void printAnalysis(const std::string& file, const ImportedPhrase& imported, std::ostream& out) {
    const Phrase& p = imported.phrase;
    out << "Archivo: " << file << "\n"
        << "Tempo: " << numberText(p.tempo, 6) << " BPM\n"
        << "Compas: " << p.meterNumerator << "/" << p.meterDenominator << "\n"
        << "Notas: " << p.notes.size() << " (" << numberText(p.end(), 6) << " pulsos)\n"
        << "Tonalidad sugerida: " << keyName(imported.key.tonic) << " " << scaleName(imported.key.scale)
        << " (key " << imported.key.tonic << ", scale " << imported.key.scale << ")\n";
    // The notices line appears only when the phrase carries a notice.
    if (!p.notice.empty()) out << "Avisos: " << p.notice << "\n";
}

} // namespace

// Parses the options, then either reports on a single file or builds a batch table. Usage errors
// return kExitUsage; refused input returns kExitRefused.
int runAnalyze(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArguments parsed;
    InputFiles input;
    try {
        // No option takes a value; only --json and --help are accepted, and any other option
        // throws UsageError.
        parsed = parseArguments(args, {}, {"json", "help"});
        // help is checked before the missing-file check, so `analyze --help` alone succeeds.
        if (parsed.has("help")) {
            out << kAnalyzeUsage;
            return kExitOk;
        }
        if (parsed.positional.empty()) throw UsageError("Indica un archivo .mid.");
    } catch (const UsageError& e) {
        err << e.what() << "\n" << kAnalyzeUsage;
        return kExitUsage;
    }
    // When collection fails, this only returns kExitRefused; any message is left to
    // collectInputFiles.
    if (!collectInputFiles(parsed.positional, input, err)) return kExitRefused;
    const bool json = parsed.has("json");

    // For a single file, a refusal is printed as an error and ends the command, instead of
    // becoming a table row.
    if (!input.batch) {
        const std::string& file = input.files[0];
        ImportedPhrase imported;
        try {
            imported = importMidiFile(file);
        } catch (const UserError& e) {
            err << e.what() << "\n";
            return kExitRefused;
        }
        if (json)
            out << analysisJson(file, imported) << "\n";
        else
            printAnalysis(file, imported, out);
        return kExitOk;
    }

    std::vector<FileOutcome> outcomes;
    {
        // The block ends the Progress object's lifetime before reportBatch writes the report.
        Progress progress(input.files.size());
        for (std::size_t i = 0; i < input.files.size(); ++i) {
            progress.show(i, input.files[i]);
            FileOutcome o;
            o.file = input.files[i];
            try {
                const ImportedPhrase imported = importMidiFile(o.file);
                o.accepted = true;
                o.notes = imported.phrase.notes.size();
                o.key = std::string(keyName(imported.key.tonic)) + " " + scaleName(imported.key.scale);
                o.result = "aceptado";
                // A notice follows the word after ". ", for example "aceptado. " plus the notice
                // text.
                if (!imported.phrase.notice.empty()) o.result += ". " + imported.phrase.notice;
                // Trailing spaces are trimmed, so a notice ending in a space does not leave the
                // table row padded.
                while (!o.result.empty() && o.result.back() == ' ')
                    o.result.pop_back();
                o.json = analysisJson(o.file, imported);
                // Inserts just before the closing brace: {"file": "a.mid", …, "notice": ""}
                // becomes {…, "notice": "", "accepted": true}.
                o.json.insert(o.json.size() - 1, ", \"accepted\": true");
            } catch (const UserError& e) {
                o.result = e.what();
                // A refused file's JSON holds only its name, accepted false, and the message.
                o.json = "{\"file\": " + jsonString(o.file) +
                         ", \"accepted\": false, \"message\": " + jsonString(e.what()) + "}";
            }
            outcomes.push_back(std::move(o));
        }
    }
    // The exit code is kExitRefused as soon as any single file was refused.
    return reportBatch(outcomes, json, out);
}

} // namespace brinmoor::cli
