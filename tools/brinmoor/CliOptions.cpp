// SPDX-License-Identifier: ISC
#include "CliOptions.h"

#include "SameFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace brinmoor::cli {

namespace {

// The cast to unsigned char keeps tolower defined for bytes above 127. Folding is byte-wise, so
// only ASCII letters change case.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// An index 0..count-1 typed as a whole number, or -1 when the text is not one.
int smallIndex(const std::string& text, int count) {
    // At most two digits are allowed, so atoi cannot overflow and "007" is refused. A value at or
    // above count, such as "12" for 12 keys, gives -1.
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), ::isdigit)) return -1;
    const int v = std::atoi(text.c_str());
    return v < count ? v : -1;
}

// A number is tried first, then a case-insensitive name. parseKey("7") and parseKey("sol") both
// give 7. "12" fails both and throws a UsageError that names the option.
int lookUp(const std::string& option, const std::string& text, int count,
           const std::vector<std::pair<const char*, int>>& names) {
    const int n = smallIndex(text, count);
    if (n >= 0) return n;
    const std::string t = lower(text);
    // The first matching name wins; aliases such as "Menor" and "Menor natural" map to the same
    // value.
    for (const auto& [name, value] : names)
        if (t == lower(name)) return value;
    throw UsageError("Valor no valido para --" + option + ": " + text);
}

} // namespace

// Returns a copy of the stored value, or nullopt when the option was never given.
std::optional<std::string> ParsedArguments::get(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

ParsedArguments parseArguments(const std::vector<std::string>& words, const std::vector<std::string>& valued,
                               const std::vector<std::string>& flags) {
    ParsedArguments parsed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // The word must be longer than "--", so a bare "--" or a single-dash word is kept as a
        // positional argument.
        if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            std::string name = w.substr(2);
            std::string value;
            bool inlineValue = false;
            // The split is at the first '=', so the value may itself contain '=': --out=a=b.mid
            // gives name "out" and value "a=b.mid".
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                inlineValue = true;
            }
            // Flags are looked up before valued options. A flag is stored with an empty value, and
            // giving it an inline value is an error.
            if (contains(flags, name)) {
                if (inlineValue) throw UsageError("La opcion --" + name + " no lleva valor.");
                parsed.options[name] = "";
            } else if (contains(valued, name)) {
                // Without an inline value, the next word is taken even when it starts with "--":
                // "--out --json" sets out to "--json".
                if (!inlineValue) {
                    if (i + 1 >= words.size()) throw UsageError("Falta el valor de --" + name + ".");
                    value = words[++i];
                }
                // Repeating an option overwrites the earlier value, so the last one given wins.
                parsed.options[name] = value;
            } else {
                throw UsageError("Opcion desconocida: --" + name);
            }
        } else {
            parsed.positional.push_back(w);
        }
    }
    return parsed;
}

// errno is reset because strtod only sets it on failure. The whole text must be consumed, so
// "1.5x" and the empty string are refused, as are out-of-range values like "1e999" and "inf" or
// "nan". Leading spaces are skipped by strtod, so " 2" is accepted.
double parseNumber(const std::string& option, const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (text.empty() || end != begin + text.size() || errno == ERANGE || !std::isfinite(v))
        throw UsageError("Valor no valido para --" + option + ": " + text);
    return v;
}

// Maps pitch classes 0 to 11 from Spanish or English names, with sharp and flat aliases: "Reb" and
// "Db" both give 1.
int parseKey(const std::string& text) {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Do", 0},   {"Do#", 1},  {"Reb", 1},  {"Re", 2},  {"Re#", 3},  {"Mib", 3}, {"Mi", 4},
        {"Fa", 5},   {"Fa#", 6},  {"Solb", 6}, {"Sol", 7}, {"Sol#", 8}, {"Lab", 8}, {"La", 9},
        {"La#", 10}, {"Sib", 10}, {"Si", 11},  {"C", 0},   {"C#", 1},   {"Db", 1},  {"D", 2},
        {"D#", 3},   {"Eb", 3},   {"E", 4},    {"F", 5},   {"F#", 6},   {"Gb", 6},  {"G", 7},
        {"G#", 8},   {"Ab", 8},   {"A", 9},    {"A#", 10}, {"Bb", 10},  {"B", 11},
    };
    return lookUp("key", text, 12, names);
}

// Both Spanish and English scale names are accepted; "Pentatonica menor" and "Pentatonica" both
// give 3.
int parseScale(const std::string& text) {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Mayor", 0},       {"Menor natural", 1}, {"Menor", 1}, {"Dorica", 2}, {"Pentatonica menor", 3},
        {"Pentatonica", 3}, {"major", 0},         {"minor", 1}, {"dorian", 2}, {"pentatonic", 3},
    };
    return lookUp("scale", text, 4, names);
}

int parseStyle(const std::string& text) {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Sencilla", 0}, {"Ritmica", 1}, {"Suave", 2}, {"Tensa", 3}};
    return lookUp("style", text, 4, names);
}

int parseMode(const std::string& text) {
    static const std::vector<std::pair<const char*, int>> names = {{"all", 0}, {"melody", 1}, {"chords", 2}};
    return lookUp("mode", text, 3, names);
}

// Commas and spaces both separate ids, and empty tokens are skipped, so "1,,2" and "1, 2" both
// give {1, 2}.
std::vector<unsigned long> parseIdList(const std::string& text) {
    std::vector<unsigned long> ids;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return;
        // At most nine digits keeps each id below 10^9, which fits an unsigned long. The error
        // message names --lock.
        if (token.size() > 9 || !std::all_of(token.begin(), token.end(), ::isdigit))
            throw UsageError("Valor no valido para --lock: " + token);
        // The token has already been checked to be all digits, so strtoul needs no end pointer.
        ids.push_back(std::strtoul(token.c_str(), nullptr, 10));
        token.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ' ')
            flush();
        else
            token += c;
    }
    flush();
    return ids;
}

// Requires at least one positional argument and an "out" option, since both are read without
// checks. Returns false, with a message, when isSameFile reports that the destination is the
// source.
bool inputAndOutput(const ParsedArguments& parsed, std::string& source, std::string& destination,
                    std::ostream& err) {
    source = parsed.positional[0];
    destination = *parsed.get("out");
    if (!isSameFile(destination, source)) return true;
    err << "Elige otro nombre para conservar el MIDI original.\n";
    return false;
}

} // namespace brinmoor::cli
