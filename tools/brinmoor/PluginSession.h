#pragma once

#include "KeyDetection.h"
#include "ProposalSet.h"

#include <string>

namespace brinmoor::cli {

// A phrase imported the way the plug-in's import job does it: read, parse, tempo clamped to
// 30..240 BPM, key detected.
struct ImportedPhrase {
    Phrase phrase;
    DetectedKey key;
};
ImportedPhrase importMidiFile(const std::string& path);

// The plug-in's parameters right after that import: defaults, with key, scale and tempo taken from
// the phrase, and no locks.
GenerationSettings settingsAfterImport(const ImportedPhrase& imported);

// Changes one input parameter as the plug-in's setParameterValue does (clamped, integers rounded).
void setParameter(GenerationSettings& settings, ParameterIndex index, double value);

// Names shown to the user.
const char* keyName(int key);
const char* scaleName(int scale);
const char* styleName(int style);

} // namespace brinmoor::cli
