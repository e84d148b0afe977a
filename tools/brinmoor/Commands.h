// SPDX-License-Identifier: ISC
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace brinmoor::cli {

// Exit codes of every command.
enum ExitCode : int { kExitOk = 0, kExitRefused = 1, kExitUsage = 2 };

// Each command takes the words after its name and reports on `out` (results) and `err`
// (refusals and usage errors, in the product's own words).
int runAnalyze(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runPropose(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runExcerpt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int runCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

} // namespace brinmoor::cli
