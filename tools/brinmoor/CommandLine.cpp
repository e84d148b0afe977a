// SPDX-License-Identifier: ISC
#include "BrinmoorVersion.h"
#include "CliOptions.h"
#include "Commands.h"

#include <ostream>

namespace brinmoor::cli {

namespace {
// The general usage. Each command prints its own options when given --help.
const char* const kUsage =
    "uso: brinmoor COMANDO [opciones]\n"
    "  analyze ARCHIVO.mid          tempo, compas, notas y tonalidad sugerida\n"
    "  propose ARCHIVO.mid --out D  el original y las tres propuestas como .mid\n"
    "  render ARCHIVO.mid --out F   la escucha de una fase con el sintetizador guia (.wav)\n"
    "  excerpt CANCION.mid --bars A-B --out F  una frase cortada de una cancion\n"
    "  brinmoor --version           la version del programa\n"
    "  brinmoor COMANDO --help      las opciones de cada comando\n";
} // namespace

// Dispatches on the first word and passes each command only the words after it, so a command's
// parser never sees the command name. Version and help go to `out` with exit 0. No words at all,
// or an unknown word, print the usage to `err` with exit code 2.
int runCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    if (words.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& command = words[0];
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command == "analyze") return runAnalyze(rest, out, err);
    if (command == "propose") return runPropose(rest, out, err);
    if (command == "render") return runRender(rest, out, err);
    if (command == "excerpt") return runExcerpt(rest, out, err);
    // The option spelling and the bare word are both accepted, so "brinmoor version" and "brinmoor
    // --version" give the same result.
    if (command == "--version" || command == "version") {
        out << "brinmoor " << kVersionString << "\n";
        return kExitOk;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return kExitOk;
    }
    err << "Comando desconocido: " << command << "\n" << kUsage;
    return kExitUsage;
}

} // namespace brinmoor::cli
