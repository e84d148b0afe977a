// SPDX-License-Identifier: ISC
#include "Vst3Description.h"

#include "DpfState.h"
#include "Vst3Plugin.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace brinmoor::vst3 {

namespace {

std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Joins the words for the flags that are set, in a fixed order with single spaces. For example, an
// automatable, stepped list parameter gives "automatable stepped list". A parameter with none of
// these flags gives "-" so the report line never has an empty field.
std::string flagWords(const ParameterInfo& p) {
    std::string words;
    auto add = [&](bool on, const char* word) {
        if (!on) return;
        if (!words.empty()) words += ' ';
        words += word;
    };
    add(p.automatable(), "automatable");
    add(p.readOnly(), "read-only");
    add(p.stepCount > 0, "stepped");
    add((p.flags & V3_PARAM_IS_LIST) != 0, "list");
    add((p.flags & V3_PARAM_IS_BYPASS) != 0, "bypass");
    return words.empty() ? "-" : words;
}

// Writes a header with the bus count, using "bus" only for exactly one, then one line per bus.
// Vst3Plugin::buses already drops buses whose info query failed, so the header count always equals
// the number of lines listed.
void describeBuses(std::ostringstream& out, Vst3Plugin& plugin, int32_t media, int32_t direction,
                   const char* label) {
    const std::vector<BusInfo> list = plugin.buses(media, direction);
    out << label << ": " << list.size() << (list.size() == 1 ? " bus" : " buses") << "\n";
    for (const BusInfo& b : list)
        out << "  \"" << b.name << "\" " << b.channelCount << (b.channelCount == 1 ? " channel" : " channels")
            << (b.busType == V3_MAIN ? " main" : " aux")
            << ((b.flags & V3_DEFAULT_ACTIVE) ? " default-active" : "") << "\n";
}

// Activates at the rate, runs a few blocks and reports the outcome.
std::string session(Vst3Plugin& plugin, double rate) {
    // kBlock serves both as the maximum block size passed to setupProcessing and as the frame
    // count of every block processed.
    constexpr int32_t kBlock = 512;
    constexpr int kBlocks = 8;
    // A refused setup or activation returns before processing is switched on, so the teardown
    // below is not needed in those cases.
    if (plugin.setupProcessing(rate, kBlock) != V3_OK) return "setup refused";
    if (plugin.setActive(true) != V3_OK) return "activation refused";
    plugin.setProcessing(true);
    float peak = 0.0f;
    int processed = 0;
    bool finite = true;
    // The loop stops at the first block whose result is not V3_OK. `processed` therefore counts
    // only the leading successful blocks, for example "3 of 8 blocks".
    for (int i = 0; i < kBlocks; ++i) {
        ProcessBlock block;
        block.frames = kBlock;
        const ProcessResult r = plugin.process(block);
        if (r.result != V3_OK) break;
        ++processed;
        for (const std::vector<float>& channel : r.outputs)
            for (float s : channel) {
                finite = finite && std::isfinite(s);
                peak = std::max(peak, std::fabs(s));
            }
    }
    // Processing is switched off before deactivating, the reverse of the start-up order. This
    // leaves the instance ready to be set up again at the next rate.
    plugin.setProcessing(false);
    plugin.setActive(false);
    return std::to_string(processed) + " of " + std::to_string(kBlocks) + " blocks of " +
           std::to_string(kBlock) + " processed, output " + (finite ? "finite" : "NOT finite") + ", peak " +
           number(peak);
}

} // namespace

// Builds the report in a fixed order: library path, factory, classes, controller arrangement, the
// four bus kinds, parameters, two sessions and a state round trip. Exceptions from loading the
// module or creating an instance propagate to the caller.
std::string describeModule(const std::string& path) {
    Vst3Module module(path);
    std::ostringstream out;
    out << "module: " << module.libraryPath() << "\n";
    const FactoryInfo& f = module.factoryInfo();
    out << "factory: vendor \"" << f.vendor << "\", url \"" << f.url << "\", flags " << f.flags << "\n";
    for (const ClassInfo& c : module.classes())
        out << "class: \"" << c.category << "\" name \"" << c.name << "\" subcategories \"" << c.subCategories
            << "\" vendor \"" << c.vendor << "\" version \"" << c.version << "\" sdk \"" << c.sdkVersion
            << "\"\n";

    // `plugin` keeps a reference to `module`. Declaring the module first makes it outlive every
    // instance, since locals are destroyed in reverse order.
    Vst3Plugin plugin(module);
    out << "controller: "
        << (plugin.controllerIsComponent()
                ? "the component itself"
                : (plugin.connected() ? "separate, connected" : "separate, not connected"))
        << "\n";
    describeBuses(out, plugin, V3_AUDIO, V3_INPUT, "audio inputs");
    describeBuses(out, plugin, V3_AUDIO, V3_OUTPUT, "audio outputs");
    describeBuses(out, plugin, V3_EVENT, V3_INPUT, "event inputs");
    describeBuses(out, plugin, V3_EVENT, V3_OUTPUT, "event outputs");

    const std::vector<ParameterInfo> shown = plugin.visibleParameters();
    // The hidden count is every listed parameter minus the shown ones. Shown parameters are a
    // subset, so this size_t subtraction cannot wrap.
    out << "parameters: " << shown.size() << " shown, " << plugin.parameters().size() - shown.size()
        << " hidden\n";
    for (const ParameterInfo& p : shown)
        out << "  id " << p.id << " \"" << p.title << "\" unit \"" << p.units << "\" range "
            << number(p.minimum) << " .. " << number(p.maximum) << " default " << number(p.defaultValue)
            << " steps " << p.stepCount << " " << flagWords(p) << "\n";

    // Both sessions run on the same instance, and each session deactivates it before the next rate
    // is set up.
    for (double rate : {44100.0, 48000.0})
        out << "at " << number(rate) << " Hz: " << session(plugin, rate) << "\n";

    // The state comes from the first instance after its sessions. It is restored into a second
    // instance of the same module, then saved and parsed again. Only the parameter values are
    // compared, not the stored states.
    const std::vector<uint8_t> saved = plugin.saveState();
    const DpfState before = parseDpfState(saved);
    Vst3Plugin fresh(module);
    const bool restored = fresh.restoreState(saved) == V3_OK;
    const DpfState after = parseDpfState(fresh.saveState());
    out << "state: " << saved.size() << " bytes, " << before.states.size() << " states, "
        << before.parameters.size() << " parameters; restored into a fresh instance: "
        << (!restored                               ? "refused"
            : after.parameters == before.parameters ? "same parameter values"
                                                    : "DIFFERENT parameter values")
        << "\n";
    return out.str();
}

} // namespace brinmoor::vst3
