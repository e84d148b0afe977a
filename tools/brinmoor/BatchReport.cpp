// SPDX-License-Identifier: ISC
#include "BatchReport.h"

#include "Commands.h"

#include <algorithm>
#include <ostream>

namespace brinmoor::cli {

namespace {

// Counts the outcomes whose accepted flag is false.
std::size_t refusedCount(const std::vector<FileOutcome>& outcomes) {
    return std::size_t(
        std::count_if(outcomes.begin(), outcomes.end(), [](const FileOutcome& o) { return !o.accepted; }));
}

// Text longer than the width is written whole, with no padding and no truncation.
void pad(std::ostream& out, const std::string& text, std::size_t width) {
    out << text;
    if (text.size() < width) out << std::string(width - text.size(), ' ');
}

} // namespace

// Each column is as wide as its heading or its longest entry, plus two spaces. For files "a.mid"
// and "largo.mid", the file column is 9 + 2 = 11, because "Archivo" is only 7 long.
void printBatchTable(const std::vector<FileOutcome>& outcomes, std::ostream& out) {
    const char* const heads[3] = {"Archivo", "Notas", "Tonalidad"};
    std::size_t fileWidth = std::string(heads[0]).size(), keyWidth = std::string(heads[2]).size();
    for (const FileOutcome& o : outcomes) {
        fileWidth = std::max(fileWidth, o.file.size());
        keyWidth = std::max(keyWidth, o.key.size());
    }
    // Note counts are right-aligned in 5 characters, the width of "Notas". The min() keeps a
    // longer number from underflowing the space count; such a number simply overflows the column.
    constexpr std::size_t kNotesWidth = 5;
    pad(out, heads[0], fileWidth + 2);
    out << heads[1] << "  ";
    pad(out, heads[2], keyWidth + 2);
    out << "Resultado\n";
    for (const FileOutcome& o : outcomes) {
        pad(out, o.file, fileWidth + 2);
        // Refused rows show "-" for both notes and key.
        const std::string notes = o.accepted ? std::to_string(o.notes) : "-";
        out << std::string(kNotesWidth - std::min(kNotesWidth, notes.size()), ' ') << notes << "  ";
        pad(out, o.accepted ? o.key : "-", keyWidth + 2);
        out << o.result << "\n";
    }
    const std::size_t refused = refusedCount(outcomes);
    // For example: "3 archivos: 2 aceptados, 1 rechazados".
    out << outcomes.size() << " archivos: " << outcomes.size() - refused << " aceptados, " << refused
        << " rechazados\n";
}

// Each file's object goes on its own line, indented by two spaces. An empty batch gives {"files":
// [ followed by a line break and ], "accepted": 0, "refused": 0}.
void printBatchJson(const std::vector<FileOutcome>& outcomes, std::ostream& out) {
    out << "{\"files\": [";
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        out << (i ? ",\n  " : "\n  ") << outcomes[i].json;
    const std::size_t refused = refusedCount(outcomes);
    out << "\n], \"accepted\": " << outcomes.size() - refused << ", \"refused\": " << refused << "}\n";
}

int batchExitCode(const std::vector<FileOutcome>& outcomes) {
    return refusedCount(outcomes) == 0 ? kExitOk : kExitRefused;
}

int reportBatch(const std::vector<FileOutcome>& outcomes, bool json, std::ostream& out) {
    if (json)
        printBatchJson(outcomes, out);
    else
        printBatchTable(outcomes, out);
    return batchExitCode(outcomes);
}

} // namespace brinmoor::cli
