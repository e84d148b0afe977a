// SPDX-License-Identifier: ISC
#pragma once

#include "ClapPlugin.h"

#include <string>
#include <vector>

namespace brinmoor::hosts {

// Everything a DAW shows about a CLAP plug-in before it plays a note.
struct PluginDescription {
    std::string id;
    std::string name;
    std::string vendor;
    std::string version;
    std::string url;
    std::string description;
    std::vector<std::string> features;
    std::vector<ParamInfo> parameters;
    std::vector<AudioPortInfo> audioInputs;
    std::vector<AudioPortInfo> audioOutputs;
    std::vector<NotePortInfo> noteInputs;
    std::vector<NotePortInfo> noteOutputs;
    bool hasState = false;
};

PluginDescription describePlugin(const ClapPlugin& plugin);

// The description as readable text, one item per line.
std::string formatDescription(const PluginDescription& description);

} // namespace brinmoor::hosts
