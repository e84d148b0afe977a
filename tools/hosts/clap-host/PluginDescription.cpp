// SPDX-License-Identifier: ISC
#include "PluginDescription.h"

#include <sstream>

namespace brinmoor::hosts {

namespace {

// Null C strings become empty strings, so no `std::string` is built from a null pointer.
std::string text(const char* s) {
    return s != nullptr ? s : "";
}

std::string paramFlags(const ParamInfo& p) {
    std::string flags;
    // Words are joined by commas after the first, so automatable plus hidden gives
    // "automatable,hidden".
    auto add = [&flags](bool on, const char* word) {
        if (on) flags += flags.empty() ? word : std::string(",") + word;
    };
    add(p.automatable(), "automatable");
    add(p.stepped(), "stepped");
    add(p.readOnly(), "read-only");
    add((p.flags & CLAP_PARAM_IS_HIDDEN) != 0, "hidden");
    add((p.flags & CLAP_PARAM_IS_BYPASS) != 0, "bypass");
    add((p.flags & CLAP_PARAM_IS_MODULATABLE) != 0, "modulatable");
    // A dash stands in when no flag is set, so the column never prints empty.
    return flags.empty() ? "-" : flags;
}

std::string dialects(uint32_t bits) {
    std::string out;
    const struct {
        uint32_t bit;
        const char* name;
    } names[] = {{CLAP_NOTE_DIALECT_CLAP, "clap"},
                 {CLAP_NOTE_DIALECT_MIDI, "midi"},
                 {CLAP_NOTE_DIALECT_MIDI_MPE, "midi-mpe"},
                 {CLAP_NOTE_DIALECT_MIDI2, "midi2"}};
    // Names come out in table order, and bits outside the table are ignored; clap plus midi gives
    // "clap,midi".
    for (const auto& n : names)
        if ((bits & n.bit) != 0) out += out.empty() ? n.name : std::string(",") + n.name;
    return out.empty() ? "-" : out;
}

} // namespace

PluginDescription describePlugin(const ClapPlugin& plugin) {
    const clap_plugin_descriptor_t& d = plugin.descriptor();
    PluginDescription result;
    result.id = text(d.id);
    result.name = text(d.name);
    result.vendor = text(d.vendor);
    result.version = text(d.version);
    result.url = text(d.url);
    result.description = text(d.description);
    // `features` is a null-terminated array, and a null array yields no features.
    for (const char* const* f = d.features; f != nullptr && *f != nullptr; ++f)
        result.features.emplace_back(*f);
    // Each of these calls queries the live plug-in, so the description holds the values at this
    // moment.
    result.parameters = plugin.parameters();
    result.audioInputs = plugin.audioPorts(true);
    result.audioOutputs = plugin.audioPorts(false);
    result.noteInputs = plugin.notePorts(true);
    result.noteOutputs = plugin.notePorts(false);
    // The plug-in is asked afresh rather than through the cached state pointer.
    result.hasState = plugin.hasExtension(CLAP_EXT_STATE);
    return result;
}

std::string formatDescription(const PluginDescription& d) {
    std::ostringstream out;
    out << "id:          " << d.id << "\n";
    out << "name:        " << d.name << "\n";
    out << "vendor:      " << d.vendor << "\n";
    out << "version:     " << (d.version.empty() ? "(none given)" : d.version) << "\n";
    out << "description: " << d.description << "\n";
    // The label is one space shorter because each feature is printed with a leading space; with no
    // features, the line ends after the label.
    out << "features:   ";
    for (const std::string& f : d.features)
        out << " " << f;
    out << "\n";

    out << "audio inputs: " << d.audioInputs.size() << "\n";
    for (const AudioPortInfo& p : d.audioInputs)
        out << "  " << p.id << " \"" << p.name << "\" " << p.channelCount << " ch " << p.portType << "\n";
    out << "audio outputs: " << d.audioOutputs.size() << "\n";
    for (const AudioPortInfo& p : d.audioOutputs)
        out << "  " << p.id << " \"" << p.name << "\" " << p.channelCount << " ch " << p.portType << "\n";
    out << "note inputs: " << d.noteInputs.size() << "\n";
    for (const NotePortInfo& p : d.noteInputs)
        out << "  " << p.id << " \"" << p.name << "\" dialects " << dialects(p.supportedDialects) << "\n";
    out << "note outputs: " << d.noteOutputs.size() << "\n";
    for (const NotePortInfo& p : d.noteOutputs)
        out << "  " << p.id << " \"" << p.name << "\" dialects " << dialects(p.supportedDialects) << "\n";
    out << "state: " << (d.hasState ? "save/load" : "none") << "\n";

    out << "parameters: " << d.parameters.size() << "\n";
    // Each parameter line shows id, module, quoted name, range, default and the comma-joined
    // flags.
    for (const ParamInfo& p : d.parameters)
        out << "  " << p.id << " " << p.module << " \"" << p.name << "\" [" << p.minValue << " .. "
            << p.maxValue << "] default " << p.defaultValue << " " << paramFlags(p) << "\n";
    return out.str();
}

} // namespace brinmoor::hosts
