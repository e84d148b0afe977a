// SPDX-License-Identifier: ISC
#include "Vst3Session.h"

#include <cstdlib>
#include <stdexcept>

namespace brinmoor::test {

// Loads the bundle into one module held for the session's lifetime; instantiate builds each plugin
// from this same module.
Vst3Session::Vst3Session(const std::string& bundle) : module_(std::make_unique<vst3::Vst3Module>(bundle)) {}

// Throws instead of returning null, so a name the host does not list fails the case at once.
const vst3::ParameterInfo& parameterFor(vst3::Vst3Plugin& plugin, const ExpectedParameter& expected) {
    const vst3::ParameterInfo* p = plugin.findParameter(expected.name);
    if (p == nullptr) throw std::runtime_error(std::string("the host lists no parameter ") + expected.name);
    return *p;
}

void startProcessing(vst3::Vst3Plugin& plugin, double sampleRate, int32_t maxBlock) {
    // The three calls run in this order and short-circuit: if setup is refused, activation and
    // processing are never tried, and any non-OK result throws.
    if (plugin.setupProcessing(sampleRate, maxBlock) != V3_OK || plugin.setActive(true) != V3_OK ||
        plugin.setProcessing(true) != V3_OK)
        throw std::runtime_error("the plug-in refuses to start processing");
}

vst3::ProcessResult writeParameter(vst3::Vst3Plugin& plugin, const vst3::ParameterInfo& parameter,
                                   double plain, int32_t frames) {
    // The plugin's own mapping converts the plain value, and the same normalized value goes to the
    // controller and to the block's change at offset 0, so both sides receive one value.
    const double normalized = plugin.toNormalized(parameter.id, plain);
    if (plugin.setNormalized(parameter.id, normalized) != V3_OK)
        throw std::runtime_error("the controller refuses a value for " + parameter.title);
    vst3::ProcessBlock block;
    block.frames = frames;
    block.changes.push_back({parameter.id, 0, normalized});
    return plugin.process(block);
}

double controllerValue(vst3::Vst3Plugin& plugin, const vst3::ParameterInfo& parameter) {
    return plugin.toPlain(parameter.id, plugin.normalized(parameter.id));
}

double processorValue(vst3::Vst3Plugin& plugin, const char* symbol) {
    // The processor's value comes from the state a host would save, keyed by symbol; strtod yields
    // 0 for text it cannot parse.
    const vst3::DpfState state = vst3::parseDpfState(plugin.saveState());
    const auto found = state.parameters.find(symbol);
    if (found == state.parameters.end()) throw std::runtime_error(std::string("the state lacks ") + symbol);
    return std::strtod(found->second.c_str(), nullptr);
}

double otherValue(const ExpectedParameter& expected) {
    // A stepped parameter jumps to the maximum unless its default is already there or above, then
    // to the minimum; for a range 0..3 with default 3 this gives 0.
    if (expected.stepped)
        return expected.defaultValue < expected.maximum ? expected.maximum : expected.minimum;
    // An off-grid point in the lower third of the range.
    return expected.minimum + 0.3125 * (expected.maximum - expected.minimum);
}

} // namespace brinmoor::test
