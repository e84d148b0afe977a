#include "ProposalOptions.h"

#include <algorithm>

namespace brinmoor::cli {

const std::vector<std::string> kProposalOptions = {
    "key", "scale", "correct", "quantize", "swing", "length", "preserve", "style", "seed", "tempo", "lock"};
const std::vector<std::string> kProposalFlags = {"chords"};

const char* const kProposalUsage =
    "  --key K          tonalidad: 0..11, Do..Si o C..B (por defecto la sugerida)\n"
    "  --scale S        0..3, Mayor, \"Menor natural\", Dorica, \"Pentatonica menor\"\n"
    "  --correct P      corregir notas, 0..100 (100)\n"
    "  --quantize P     ajustar ritmo, 0..100 (70)\n"
    "  --swing P        0..60 (0)\n"
    "  --length P       duracion, 25..175 (100)\n"
    "  --preserve P     conservar idea, 0..100 (80)\n"
    "  --style S        0..3 o Sencilla, Ritmica, Suave, Tensa (Sencilla)\n"
    "  --chords         completar acordes\n"
    "  --seed N         variante, 0..9999 (1)\n"
    "  --tempo T        30..240 BPM (por defecto el del archivo)\n"
    "  --lock IDS       notas bloqueadas, por ejemplo 0,3,7\n";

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
        for (unsigned long id : parseIdList(*v))
            if (std::find(c.locks.begin(), c.locks.end(), id) == c.locks.end())
                c.locks.push_back(static_cast<uint32_t>(id));
    }
    return c;
}

void checkLocks(const ProposalChoices& choices, std::size_t noteCount) {
    for (uint32_t id : choices.locks)
        if (id >= noteCount)
            throw UsageError("La nota " + std::to_string(id) + " no existe: el archivo tiene " +
                             std::to_string(noteCount) + " notas.");
}

} // namespace brinmoor::cli
