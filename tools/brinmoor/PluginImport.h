// SPDX-License-Identifier: ISC
#pragma once

#include "KeyDetection.h"
#include "ParameterLabels.h"
#include "ProposalSet.h"

#include <string>

namespace brinmoor::cli {

// What the plug-in does to a file it imports and to a parameter it is given, for the tool's commands
// that start from a .mid file without a running plug-in.

// A phrase imported the way the plug-in's import job does it (importMidiPhrase), key detected.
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

} // namespace brinmoor::cli
