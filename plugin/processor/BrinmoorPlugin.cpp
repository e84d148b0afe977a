// SPDX-License-Identifier: ISC
#include "BrinmoorPlugin.h"

#include "BrinmoorVersion.h"
#include "ParameterTable.h"

START_NAMESPACE_DISTRHO

using namespace brinmoor;

// The framework is given the counts from the parameter table; every host call below is forwarded
// to core.
BrinmoorPlugin::BrinmoorPlugin() : Plugin(kParameterCount, kProgramCount, kStateCount) {}

const char* BrinmoorPlugin::getName() const {
    return "Brinmoor Assistant";
}
const char* BrinmoorPlugin::getLabel() const {
    return "BrinmoorAssistant";
}
const char* BrinmoorPlugin::getDescription() const {
    return "Brinmoor Assistant: local MIDI composition, note correction, rhythm, locked notes, chord "
           "suggestions and three variations.";
}
const char* BrinmoorPlugin::getMaker() const {
    return "Brinmoor";
}
const char* BrinmoorPlugin::getHomePage() const {
    return "https://brinmoor.audio/assistant";
}
const char* BrinmoorPlugin::getLicense() const {
    return "Proprietary, (c) Brinmoor; includes DPF under the ISC licence";
}
uint32_t BrinmoorPlugin::getVersion() const {
    return d_version(BRINMOOR_VERSION_MAJOR, BRINMOOR_VERSION_MINOR, BRINMOOR_VERSION_MICRO);
}
int64_t BrinmoorPlugin::getUniqueId() const {
    return d_cconst('B', 'm', 'a', 's');
}

// Copies the declared row of kParameters; an index past the table leaves the framework's defaults
// in place.
void BrinmoorPlugin::initParameter(uint32_t index, Parameter& parameter) {
    if (index >= kParameterCount) return;
    const ParameterSpec& declared = kParameters[index];
    parameter.hints = declared.hints;
    parameter.name = declared.name;
    parameter.symbol = declared.symbol;
    parameter.unit = declared.unit;
    parameter.ranges.min = declared.minimum;
    parameter.ranges.max = declared.maximum;
    parameter.ranges.def = declared.defaultValue;
}

void BrinmoorPlugin::initProgramName(uint32_t index, String& programName) {
    if (index < kProgramCount) programName = kProgramNames[index];
}

// The label repeats the key, and the default is empty; takeState ignores an empty notes state, so
// a fresh instance keeps its phrase.
void BrinmoorPlugin::initState(uint32_t index, State& state) {
    if (index >= kStateCount) return;
    state.key = kStates[index].key;
    state.label = kStates[index].key;
    state.hints = kStates[index].hints;
    state.defaultValue = "";
}

float BrinmoorPlugin::getParameterValue(uint32_t index) const {
    return core.getParameterValue(index);
}
void BrinmoorPlugin::setParameterValue(uint32_t index, float value) {
    core.setParameterValue(index, value);
}
// Through the virtual operation, so a program that changes the style has its usual effects.
void BrinmoorPlugin::loadProgram(uint32_t index) {
    // An index past kProgramCount is ignored; otherwise the program number becomes the style
    // value, so program 2 sets the style to 2.0.
    if (index < kProgramCount) setParameterValue(kStyle, static_cast<float>(index));
}

// An unknown key gets an empty string from core.
String BrinmoorPlugin::getState(const char* key) const {
    const std::string value = core.getState(key);
    return String(value.c_str());
}
void BrinmoorPlugin::setState(const char* key, const char* value) {
    core.setState(key, value);
}

std::string BrinmoorPlugin::infoText() const {
    return core.infoText();
}
std::string BrinmoorPlugin::viewText() const {
    return core.viewText();
}

// Goes through the "source" state, so it takes core's state mutex like any state read.
std::string BrinmoorPlugin::sourcePath() const {
    return core.getState("source");
}

// The audio thread's side of core is prepared with the host's current sample rate.
void BrinmoorPlugin::activate() {
    core.activate(getSampleRate());
}

namespace {

// The framework's side of one block, as the process loop asks for it.
class DpfBlockHost final : public RealtimeHost {
  public:
    // A null event pointer forces the count to zero; midiEvent does no bounds check, so callers
    // must stay below midiEventCount.
    DpfBlockHost(Plugin& plugin, const MidiEvent* events, uint32_t count)
        : plugin(plugin), events(events), count(events != nullptr ? count : 0) {}

    double sampleRate() const override { return plugin.getSampleRate(); }
    // Only the bar-beat validity and the tempo are handed over; every other field keeps its
    // HostTimePosition default.
    HostTimePosition timePosition() const override {
        const TimePosition& position = plugin.getTimePosition();
        HostTimePosition p;
        p.bbtValid = position.bbt.valid;
        p.beatsPerMinute = position.bbt.beatsPerMinute;
        return p;
    }
    uint32_t midiEventCount() const override { return count; }
    HostMidiEvent midiEvent(uint32_t index) const override {
        const MidiEvent& e = events[index];
        HostMidiEvent h;
        h.frame = e.frame;
        h.size = e.size;
        // Only the fixed inline bytes are copied; dataExt, the pointer used for longer events, is
        // passed on as is.
        for (uint32_t i = 0; i < MidiEvent::kDataSize; ++i)
            h.data[i] = e.data[i];
        h.dataExt = e.dataExt;
        return h;
    }
    // DPF 1.6's LV2 wrapper answers true even without the host's change-request feature, so the
    // host's promise is asked first.
    bool requestParameterValueChange(uint32_t index, float value) override {
        return plugin.canRequestParameterValueChanges() && plugin.requestParameterValueChange(index, value);
    }

  private:
    Plugin& plugin;
    const MidiEvent* events;
    uint32_t count;
};

} // namespace

void BrinmoorPlugin::run(const float**, float** outputs, uint32_t frames, const MidiEvent* midiEvents,
                         uint32_t midiEventCount) {
    DpfBlockHost host(*this, midiEvents, midiEventCount);
    core.run(outputs, frames, host);
}

void BrinmoorPlugin::sampleRateChanged(double newSampleRate) {
    core.sampleRateChanged(newSampleRate);
}

// The framework's factory: each call makes a separate instance, and with it a separate worker
// thread in core.
Plugin* createPlugin() {
    return new BrinmoorPlugin();
}

END_NAMESPACE_DISTRHO
