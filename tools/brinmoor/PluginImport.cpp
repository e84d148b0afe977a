// SPDX-License-Identifier: ISC
#include "PluginImport.h"

#include "MidiFileReader.h"
#include "ParameterTable.h"

namespace brinmoor::cli {

// Imports through importMidiPhrase and then runs key detection on the result. Any exception from
// either goes to the caller.
ImportedPhrase importMidiFile(const std::string& path) {
    ImportedPhrase imported;
    imported.phrase = importMidiPhrase(path);
    imported.key = detectKey(imported.phrase);
    return imported;
}

// Starts from each parameter's table default and overrides only key, scale and tempo, stored as
// floats.
GenerationSettings settingsAfterImport(const ImportedPhrase& imported) {
    GenerationSettings settings;
    for (int i = 0; i < kParameterCount; ++i)
        settings.values[static_cast<std::size_t>(i)] = kParameters[i].defaultValue;
    settings.values[kKey] = static_cast<float>(imported.key.tonic);
    settings.values[kScale] = static_cast<float>(imported.key.scale);
    settings.values[kTempo] = static_cast<float>(imported.phrase.tempo);
    return settings;
}

// Narrows the value to float. When conformInputValue returns false the setting is untouched;
// otherwise the possibly adjusted v is stored.
void setParameter(GenerationSettings& settings, ParameterIndex index, double value) {
    float v = static_cast<float>(value);
    if (conformInputValue(index, v)) settings.values[static_cast<std::size_t>(index)] = v;
}

} // namespace brinmoor::cli
