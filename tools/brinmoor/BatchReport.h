// SPDX-License-Identifier: ISC
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace brinmoor::cli {

// What a batch did with one file: accepted (with its notes and suggested key) or refused with the
// product's message.
struct FileOutcome {
    std::string file;
    bool accepted = false;
    std::size_t notes = 0;
    std::string key;    // "Sol Mayor"
    std::string result; // what was done, or the refusal message
    std::string json;   // the file's JSON object
};

// The summary table (file, notes, key, result) and a closing count.
void printBatchTable(const std::vector<FileOutcome>& outcomes, std::ostream& out);
// {"files": [...], "accepted": n, "refused": m}
void printBatchJson(const std::vector<FileOutcome>& outcomes, std::ostream& out);
// 0 when every file was accepted, 1 otherwise.
int batchExitCode(const std::vector<FileOutcome>& outcomes);
// The end of every batch command: the table or the JSON, and the exit code.
int reportBatch(const std::vector<FileOutcome>& outcomes, bool json, std::ostream& out);

} // namespace brinmoor::cli
