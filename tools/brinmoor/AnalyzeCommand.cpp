#include "CliOptions.h"
#include "Commands.h"
#include "PluginSession.h"
#include "UserError.h"

#include <cstdio>
#include <ostream>

namespace brinmoor::cli {

namespace {

const char* const kAnalyzeUsage = "uso: brinmoor analyze ARCHIVO.mid [--json]\n"
                                  "  Muestra tempo, compas, numero de notas, tonalidad sugerida y avisos.\n"
                                  "  --json   la misma informacion en JSON\n";

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Full precision for machines; musicians read tempo and length to six digits.
std::string number(double v, int digits = 12) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

} // namespace

int runAnalyze(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArguments parsed;
    try {
        parsed = parseArguments(args, {}, {"json", "help"});
        if (parsed.has("help")) {
            out << kAnalyzeUsage;
            return kExitOk;
        }
        if (parsed.positional.size() != 1) throw UsageError("Indica un archivo .mid.");
    } catch (const UsageError& e) {
        err << e.what() << "\n" << kAnalyzeUsage;
        return kExitUsage;
    }

    ImportedPhrase imported;
    try {
        imported = importMidiFile(parsed.positional[0]);
    } catch (const UserError& e) {
        err << e.what() << "\n";
        return kExitRefused;
    }
    const Phrase& p = imported.phrase;
    if (parsed.has("json")) {
        out << "{\"file\": " << jsonString(parsed.positional[0]) << ", \"tempo\": " << number(p.tempo)
            << ", \"meter\": [" << p.meterNumerator << ", " << p.meterDenominator << "]"
            << ", \"notes\": " << p.notes.size() << ", \"length\": " << number(p.end())
            << ", \"key\": " << imported.key.tonic
            << ", \"keyName\": " << jsonString(keyName(imported.key.tonic))
            << ", \"scale\": " << imported.key.scale
            << ", \"scaleName\": " << jsonString(scaleName(imported.key.scale))
            << ", \"notice\": " << jsonString(p.notice) << "}\n";
    } else {
        out << "Archivo: " << parsed.positional[0] << "\n"
            << "Tempo: " << number(p.tempo, 6) << " BPM\n"
            << "Compas: " << p.meterNumerator << "/" << p.meterDenominator << "\n"
            << "Notas: " << p.notes.size() << " (" << number(p.end(), 6) << " pulsos)\n"
            << "Tonalidad sugerida: " << keyName(imported.key.tonic) << " " << scaleName(imported.key.scale)
            << " (key " << imported.key.tonic << ", scale " << imported.key.scale << ")\n";
        if (!p.notice.empty()) out << "Avisos: " << p.notice << "\n";
    }
    return kExitOk;
}

} // namespace brinmoor::cli
