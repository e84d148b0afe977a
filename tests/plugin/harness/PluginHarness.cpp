// SPDX-License-Identifier: ISC
#include "PluginHarness.h"

#include "BrinmoorPlugin.h"
#include "DistrhoPluginInternal.hpp"

namespace brinmoor::test {

namespace {

// Host callback for parameter-change requests: the pointer is the callbacks pointer given to
// PluginExporter, which here is the harness's requests vector, so each request is appended in
// arrival order and reported back to the plug-in as granted.
bool recordRequest(void* ptr, uint32_t index, float value) {
    static_cast<std::vector<ParameterRequest>*>(ptr)->push_back({index, value});
    return true;
}

// Host callback for state updates the plug-in sends: each one is accepted and nothing is kept.
bool acceptStateUpdate(void*, const char*, const char*) {
    return true;
}

// DPF hands the host's promises to the plug-in through globals read by its constructor.
void* announceHost(const HarnessOptions& options, void* callbacks) {
    DISTRHO::d_nextBufferSize = options.bufferSize;
    DISTRHO::d_nextSampleRate = options.sampleRate;
    DISTRHO::d_nextCanRequestParameterValueChanges = options.canRequestParameterValueChanges;
    // Returning the callbacks pointer lets this run as an argument expression of the
    // PluginExporter constructor, so the globals hold the options before the plug-in is built.
    return callbacks;
}

} // namespace

// Keeps the DPF objects out of the header behind a unique_ptr; the TimePosition lives here so each
// setTransport call fills the same object.
struct PluginHarness::Exporter {
    DISTRHO::PluginExporter plugin;
    DISTRHO::TimePosition time;

    // The requests vector doubles as the callbacks pointer, so recordRequest can cast it back; the
    // two function pointers are the host's parameter-request and state-update callbacks.
    Exporter(std::vector<ParameterRequest>* requests, const HarnessOptions& options)
        : plugin(announceHost(options, requests), nullptr, &recordRequest, &acceptStateUpdate) {}
};

PluginHarness::PluginHarness(const HarnessOptions& options)
    : exporter(std::make_unique<Exporter>(&requests, options)) {
    // Reset once the plug-in exists, so a PluginExporter built later without announceHost does not
    // inherit this harness's buffer size, rate or request promise.
    DISTRHO::d_nextBufferSize = 0;
    DISTRHO::d_nextSampleRate = 0.0;
    DISTRHO::d_nextCanRequestParameterValueChanges = false;
}

PluginHarness::~PluginHarness() {
    // Runs the plug-in's deactivation if a test left it active, as run() can activate it.
    exporter->plugin.deactivateIfNeeded();
}

std::string PluginHarness::name() const {
    return exporter->plugin.getName();
}
std::string PluginHarness::label() const {
    return exporter->plugin.getLabel();
}
std::string PluginHarness::description() const {
    return exporter->plugin.getDescription();
}
std::string PluginHarness::maker() const {
    return exporter->plugin.getMaker();
}
std::string PluginHarness::homePage() const {
    return exporter->plugin.getHomePage();
}
std::string PluginHarness::license() const {
    return exporter->plugin.getLicense();
}
uint32_t PluginHarness::version() const {
    return exporter->plugin.getVersion();
}
int64_t PluginHarness::uniqueId() const {
    return exporter->plugin.getUniqueId();
}

uint32_t PluginHarness::parameterCount() const {
    return exporter->plugin.getParameterCount();
}

// Collects the hints, names and ranges DPF reports for one parameter into one value; each DPF
// String becomes a std::string.
ParameterDeclaration PluginHarness::parameter(uint32_t index) const {
    const DISTRHO::PluginExporter& p = exporter->plugin;
    const DISTRHO::ParameterRanges& r = p.getParameterRanges(index);
    return {p.getParameterHints(index),
            p.getParameterName(index).buffer(),
            p.getParameterSymbol(index).buffer(),
            p.getParameterUnit(index).buffer(),
            r.min,
            r.max,
            r.def};
}

uint32_t PluginHarness::programCount() const {
    return exporter->plugin.getProgramCount();
}
std::string PluginHarness::programName(uint32_t index) const {
    return exporter->plugin.getProgramName(index).buffer();
}

uint32_t PluginHarness::stateCount() const {
    return exporter->plugin.getStateCount();
}

StateDeclaration PluginHarness::state(uint32_t index) const {
    const DISTRHO::PluginExporter& p = exporter->plugin;
    return {p.getStateKey(index).buffer(), p.getStateLabel(index).buffer(), p.getStateHints(index),
            p.getStateDefaultValue(index).buffer()};
}

float PluginHarness::parameterValue(uint32_t index) const {
    return exporter->plugin.getParameterValue(index);
}
void PluginHarness::setParameterValue(uint32_t index, float value) {
    exporter->plugin.setParameterValue(index, value);
}
void PluginHarness::loadProgram(uint32_t index) {
    exporter->plugin.loadProgram(index);
}

std::string PluginHarness::stateValue(const std::string& key) const {
    return exporter->plugin.getStateValue(key.c_str()).buffer();
}
void PluginHarness::setState(const std::string& key, const std::string& value) {
    exporter->plugin.setState(key.c_str(), value.c_str());
}

void PluginHarness::activate() {
    exporter->plugin.activate();
}
void PluginHarness::deactivate() {
    exporter->plugin.deactivate();
}
bool PluginHarness::active() const {
    return exporter->plugin.isActive();
}
void PluginHarness::setSampleRate(double sampleRate) {
    // The true argument asks DPF to also call the plug-in's sample-rate-changed notification, as a
    // host change would.
    exporter->plugin.setSampleRate(sampleRate, true);
}

void PluginHarness::setTransport(const HarnessTransport& t) {
    DISTRHO::TimePosition& time = exporter->time;
    time.playing = t.playing;
    time.frame = t.frame;
    time.bbt.valid = t.bbtValid;
    time.bbt.beatsPerMinute = t.beatsPerMinute;
    time.bbt.bar = t.bar;
    time.bbt.beat = t.beat;
    time.bbt.tick = t.tick;
    time.bbt.beatsPerBar = t.beatsPerBar;
    time.bbt.beatType = t.beatType;
    // Fixed tick resolution; barStartTick follows from it, e.g. bar 3 in 4/4 starts at 1920 * 4 *
    // 2 = 15360 ticks, and bar 1 at 0.
    time.bbt.ticksPerBeat = 1920.0;
    time.bbt.barStartTick = time.bbt.ticksPerBeat * t.beatsPerBar * (t.bar - 1);
    // DPF keeps this position and hands it to the plug-in during the following run() calls.
    exporter->plugin.setTimePosition(time);
}

RenderedBlock PluginHarness::run(uint32_t frames, const std::vector<MidiMessage>& midi) {
    RenderedBlock block;
    // Zero-filled so any frame the plug-in leaves unwritten reads as silence; there are no audio
    // inputs, hence the null input array below.
    block.left.assign(frames, 0.0f);
    block.right.assign(frames, 0.0f);
    float* outputs[2] = {block.left.data(), block.right.data()};

    std::vector<DISTRHO::MidiEvent> events(midi.size());
    for (std::size_t i = 0; i < midi.size(); ++i) {
        events[i].frame = midi[i].frame;
        // Every MidiMessage is three bytes, carried inline: the fourth byte is cleared and dataExt
        // is null.
        events[i].size = 3;
        events[i].data[0] = midi[i].status;
        events[i].data[1] = midi[i].data1;
        events[i].data[2] = midi[i].data2;
        events[i].data[3] = 0;
        events[i].dataExt = nullptr;
    }
    // An empty message list goes over as a null pointer with a count of 0.
    exporter->plugin.run(nullptr, outputs, frames, events.empty() ? nullptr : events.data(),
                         static_cast<uint32_t>(events.size()));
    return block;
}

AssistantProcessor& PluginHarness::processor() {
    // The instance pointer is the DPF plug-in object; the cast relies on this build's plug-in
    // being BrinmoorPlugin.
    auto* plugin = static_cast<DISTRHO::BrinmoorPlugin*>(exporter->plugin.getInstancePointer());
    return plugin->processor();
}

} // namespace brinmoor::test
