/*
 * Reproduces, for command-line use, how the plug-in imports a file and takes parameter values, and
 * names keys, scales and styles for display. A file is read and parsed, its tempo is clamped and
 * its key is detected. settingsAfterImport turns that result into parameter values, and
 * setParameter applies later changes through the same conformInputValue check.
 */
#include "PluginSession.h"

#include "MidiFileReader.h"
#include "ParameterTable.h"

#include <algorithm>

namespace brinmoor::cli {

ImportedPhrase importMidiFile(const std::string& path) {
    ImportedPhrase imported;
    imported.phrase = parseMidiFile(readMidiFileBytes(path));
    // The clamp happens before key detection and before settingsAfterImport copies the tempo: 300
    // becomes 240, and 20 becomes 30.
    imported.phrase.tempo = std::max(std::min(imported.phrase.tempo, 240.0), 30.0);
    imported.key = detectKey(imported.phrase);
    return imported;
}

GenerationSettings settingsAfterImport(const ImportedPhrase& imported) {
    GenerationSettings settings;
    for (int i = 0; i < kParameterCount; ++i)
        settings.values[static_cast<std::size_t>(i)] = kParameters[i].defaultValue;
    settings.values[kKey] = static_cast<float>(imported.key.tonic);
    settings.values[kScale] = static_cast<float>(imported.key.scale);
    settings.values[kTempo] = static_cast<float>(imported.phrase.tempo);
    return settings;
}

void setParameter(GenerationSettings& settings, ParameterIndex index, double value) {
    float v = static_cast<float>(value);
    if (conformInputValue(index, v)) settings.values[static_cast<std::size_t>(index)] = v;
}

// Index 0 is Do, rising by semitone. Any index outside 0..11 gives "?".
const char* keyName(int key) {
    static const char* const names[12] = {"Do",  "Do#", "Re",   "Re#", "Mi",  "Fa",
                                          "Fa#", "Sol", "Sol#", "La",  "La#", "Si"};
    return key >= 0 && key < 12 ? names[key] : "?";
}

const char* scaleName(int scale) {
    static const char* const names[4] = {"Mayor", "Menor natural", "Dorica", "Pentatonica menor"};
    return scale >= 0 && scale < 4 ? names[scale] : names[3];
}

// Indexes kProgramNames, bounded by kProgramCount. Any other value gives "?".
const char* styleName(int style) {
    return style >= 0 && style < kProgramCount ? kProgramNames[style] : "?";
}

} // namespace brinmoor::cli
