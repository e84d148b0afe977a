// SPDX-License-Identifier: ISC
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brinmoor::cli {

// A wrong command line: shown with the command's usage, exit code 2.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

// The words of one command line after the subcommand: positional arguments, `--name value`
// options and `--flag` switches. `flags` names the options that take no value.
struct ParsedArguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::string> get(const std::string& name) const;
};

ParsedArguments parseArguments(const std::vector<std::string>& words, const std::vector<std::string>& valued,
                               const std::vector<std::string>& flags);

// The file a one-file command reads (its only word) and the file --out names. False, with the
// refusal on `err`, when both are the same file: a command never writes over its input.
bool inputAndOutput(const ParsedArguments& parsed, std::string& source, std::string& destination,
                    std::ostream& err);

// Numbers as a musician types them: "70", "-12.5". Anything else is a usage error naming the option.
double parseNumber(const std::string& option, const std::string& text);

// A key by number (0..11), Spanish name ("Do", "Fa#", "Sib"), or letter ("C", "F#", "Bb").
int parseKey(const std::string& text);
// A scale by number (0..3) or name ("Mayor", "Menor natural", "Dorica", "Pentatonica menor",
// or "major", "minor", "dorian", "pentatonic").
int parseScale(const std::string& text);
// A style by number (0..3) or name ("Sencilla", "Ritmica", "Suave", "Tensa").
int parseStyle(const std::string& text);
// The export selection: "all", "melody" or "chords" (or 0, 1, 2).
int parseMode(const std::string& text);
// Note ids separated by commas or spaces: "0,3,7".
std::vector<unsigned long> parseIdList(const std::string& text);

} // namespace brinmoor::cli
