// SPDX-License-Identifier: ISC
#include "ProposalOptions.h"

#include "JsonText.h"
#include "ParameterTable.h"

#include <algorithm>

namespace brinmoor::cli {

// Names of the options that take a value; each command appends its own names to this list before
// calling parseArguments, and readProposalChoices reads every one of them.
const std::vector<std::string> kProposalOptions = {
    "key", "scale", "correct", "quantize", "swing", "length", "preserve", "style", "seed", "tempo", "lock"};
// Switches without a value; "chords" becomes a parameter set to 1.0 in readProposalChoices.
const std::vector<std::string> kProposalFlags = {"chords"};

namespace {

// One usage line: the option, then its text from the description column on.
std::string line(const char* option, const std::string& text) {
    // The option text is padded with spaces to 19 characters, so every description starts in the
    // same column: "  --key K" (9 characters) gets 10 spaces.
    std::string s = std::string("  ") + option;
    s.resize(19, ' ');
    return s + text + "\n";
}

// A parameter's range as the plug-in declares it, "min..max", and with its default, "min..max (default)".
std::string range(ParameterIndex index) {
    // Taken from the parameter table, so the usage text follows the declared limits without
    // repeating them here.
    return numberText(kParameters[index].minimum) + ".." + numberText(kParameters[index].maximum);
}
std::string rangeAndDefault(ParameterIndex index) {
    return range(index) + " (" + numberText(kParameters[index].defaultValue) + ")";
}

} // namespace

// Key, scale and style have hand-written value lists; the numeric options read their range and
// default from kParameters.
std::string proposalUsage() {
    return line("--key K", "tonalidad: 0..11, Do..Si o C..B (por defecto la sugerida)") +
           line("--scale S", "0..3, Mayor, \"Menor natural\", Dorica, \"Pentatonica menor\"") +
           line("--correct P", "corregir notas, " + rangeAndDefault(kCorrect)) +
           line("--quantize P", "ajustar ritmo, " + rangeAndDefault(kQuantize)) +
           line("--swing P", rangeAndDefault(kSwing)) +
           line("--length P", "duracion, " + rangeAndDefault(kLength)) +
           line("--preserve P", "conservar idea, " + rangeAndDefault(kPreserve)) +
           line("--style S", "0..3 o Sencilla, Ritmica, Suave, Tensa (Sencilla)") +
           line("--chords", "completar acordes") + line("--seed N", "variante, " + rangeAndDefault(kSeed)) +
           line("--tempo T", range(kTempo) + " BPM (por defecto el del archivo)") +
           line("--lock IDS", "notas bloqueadas, por ejemplo 0,3,7");
}

// Parameters are collected in a fixed order (key, scale, style, then the numeric list in array
// order, then chords), and callers apply them in that order. An option left out adds nothing, so
// the imported or plug-in value stays.
ProposalChoices readProposalChoices(const ParsedArguments& parsed) {
    ProposalChoices c;
    if (auto v = parsed.get("key")) c.parameters.emplace_back(kKey, parseKey(*v));
    if (auto v = parsed.get("scale")) c.parameters.emplace_back(kScale, parseScale(*v));
    if (auto v = parsed.get("style")) c.parameters.emplace_back(kStyle, parseStyle(*v));
    const std::pair<const char*, ParameterIndex> numeric[] = {
        {"correct", kCorrect},   {"quantize", kQuantize}, {"swing", kSwing}, {"length", kLength},
        {"preserve", kPreserve}, {"seed", kSeed},         {"tempo", kTempo}};
    for (const auto& [name, index] : numeric)
        if (auto v = parsed.get(name)) c.parameters.emplace_back(index, parseNumber(name, *v));
    if (parsed.has("chords")) c.parameters.emplace_back(kChords, 1.0);
    if (auto v = parsed.get("lock")) {
        // Repeated ids keep only their first occurrence, so "3,1,3" gives the locks 3 and 1.
        for (unsigned long id : parseIdList(*v))
            if (std::find(c.locks.begin(), c.locks.end(), id) == c.locks.end())
                c.locks.push_back(static_cast<uint32_t>(id));
    }
    return c;
}

// Ids run from 0 to noteCount-1, so with 5 notes, lock 5 is refused. An empty lock list always
// passes.
void checkLocks(const ProposalChoices& choices, std::size_t noteCount) {
    for (uint32_t id : choices.locks)
        if (id >= noteCount)
            throw UsageError("La nota " + std::to_string(id) + " no existe: el archivo tiene " +
                             std::to_string(noteCount) + " notas.");
}

} // namespace brinmoor::cli
