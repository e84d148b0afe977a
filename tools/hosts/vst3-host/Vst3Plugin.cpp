// SPDX-License-Identifier: ISC
#include "Vst3Plugin.h"

#include <algorithm>
#include <stdexcept>

namespace brinmoor::vst3 {

// Construction runs in order: create and initialise the component, obtain a controller, connect
// separate objects, install the handler, pass the component's state to the controller, then read
// the parameters. Any throw first undoes what was already set up.
Vst3Plugin::Vst3Plugin(Vst3Module& module) : module_(module) {
    const ClassInfo* audio = module.findClass("Audio Module Class");
    if (audio == nullptr) throw std::runtime_error("the module offers no audio module class");
    v3_plugin_factory** factory = module.factory();
    v3_tuid classId;
    std::copy(audio->classId.begin(), audio->classId.end(), classId);

    if (v3_cpp_obj(factory)->create_instance(factory, classId, v3_component_iid,
                                             reinterpret_cast<void**>(&component_)) != V3_OK ||
        component_ == nullptr)
        throw std::runtime_error("the factory cannot create the component");
    // When initialisation fails, the component is released without terminate.
    if (v3_cpp_obj_initialize(component_, module.hostApplication().handle()) != V3_OK) {
        release(component_);
        throw std::runtime_error("the component refuses to initialise");
    }

    // The controller is either the component itself or an object of the controller class.
    if (v3_cpp_obj_query_interface(component_, v3_edit_controller_iid, &controller_) == V3_OK &&
        controller_ != nullptr) {
        // The controller is then the component itself seen through another interface. The
        // destructor releases this reference but terminates only the component.
        controllerIsComponent_ = true;
    } else {
        // Reset because a failed query may leave a value behind. The result of initialising the
        // separately created controller is not checked.
        controller_ = nullptr;
        v3_tuid controllerId;
        if (v3_cpp_obj(component_)->get_controller_class_id(component_, controllerId) == V3_OK &&
            v3_cpp_obj(factory)->create_instance(factory, controllerId, v3_edit_controller_iid,
                                                 reinterpret_cast<void**>(&controller_)) == V3_OK &&
            controller_ != nullptr)
            v3_cpp_obj_initialize(controller_, module.hostApplication().handle());
    }
    // Reached when there is no controller class ID or creation failed. The component was already
    // initialised, so it is terminated before release.
    if (controller_ == nullptr) {
        v3_cpp_obj_terminate(component_);
        release(component_);
        throw std::runtime_error("the plug-in has no edit controller");
    }

    // Separate objects talk through their connection points.
    if (!controllerIsComponent_ &&
        v3_cpp_obj_query_interface(component_, v3_connection_point_iid, &componentPoint_) == V3_OK &&
        v3_cpp_obj_query_interface(controller_, v3_connection_point_iid, &controllerPoint_) == V3_OK &&
        componentPoint_ != nullptr && controllerPoint_ != nullptr) {
        // connected_ is true only when both directions accept. The destructor disconnects only in
        // that case, but it releases any connection points obtained regardless.
        connected_ = v3_cpp_obj(componentPoint_)->connect(componentPoint_, controllerPoint_) == V3_OK &&
                     v3_cpp_obj(controllerPoint_)->connect(controllerPoint_, componentPoint_) == V3_OK;
    }

    // Without an audio processor, setupProcessing, setProcessing and process all return
    // V3_NOT_IMPLEMENTED.
    if (v3_cpp_obj_query_interface(component_, v3_audio_processor_iid, &processor_) != V3_OK)
        processor_ = nullptr;
    v3_cpp_obj(controller_)->set_component_handler(controller_, handler_.handle());

    // Hosts hand the component's initial state to the controller before showing parameters.
    MemoryStream initial;
    // The component writes into the stream, which is then rewound so the controller reads it from
    // its first byte. restoreState uses the same pattern.
    if (v3_cpp_obj(component_)->get_state(component_, initial.handle()) == V3_OK) {
        initial.rewind();
        v3_cpp_obj(controller_)->set_component_state(controller_, initial.handle());
    }
    // Runs last, after the controller has received the component's state, since the plain ranges
    // come from the controller's conversions.
    readParameters();
}

// Tears down in reverse of construction: stop processing, deactivate, disconnect, release the
// interfaces, detach the handler, then terminate. A separate controller is terminated before the
// component. A combined controller is the component, so it is terminated only once.
Vst3Plugin::~Vst3Plugin() {
    if (processing_) setProcessing(false);
    if (active_) setActive(false);
    if (connected_) {
        v3_cpp_obj(componentPoint_)->disconnect(componentPoint_, controllerPoint_);
        v3_cpp_obj(controllerPoint_)->disconnect(controllerPoint_, componentPoint_);
    }
    release(componentPoint_);
    release(controllerPoint_);
    release(processor_);
    v3_cpp_obj(controller_)->set_component_handler(controller_, nullptr);
    if (!controllerIsComponent_) v3_cpp_obj_terminate(controller_);
    release(controller_);
    v3_cpp_obj_terminate(component_);
    release(component_);
}

// Rebuilds the list from scratch. Entries whose info query fails are skipped, so a position in
// parameters_ may differ from the controller's index. Hidden parameters keep ranges and defaults
// of 0.
void Vst3Plugin::readParameters() {
    parameters_.clear();
    const int32_t count = v3_cpp_obj(controller_)->get_parameter_count(controller_);
    for (int32_t i = 0; i < count; ++i) {
        v3_param_info info{};
        if (v3_cpp_obj(controller_)->get_parameter_info(controller_, i, &info) != V3_OK) continue;
        ParameterInfo p;
        p.id = info.param_id;
        p.title = fromUtf16(info.title, 128);
        p.shortTitle = fromUtf16(info.short_title, 128);
        p.units = fromUtf16(info.units, 128);
        p.stepCount = info.step_count;
        p.defaultNormalized = info.default_normalised_value;
        p.flags = info.flags;
        // Plain ranges only for what a DAW shows; DPF's hidden helpers need none.
        if (!p.hidden()) {
            p.minimum = toPlain(p.id, 0.0);
            p.maximum = toPlain(p.id, 1.0);
            p.defaultValue = toPlain(p.id, p.defaultNormalized);
        }
        parameters_.push_back(std::move(p));
    }
}

// Returns copies in the controller's order.
std::vector<ParameterInfo> Vst3Plugin::visibleParameters() const {
    std::vector<ParameterInfo> visible;
    for (const ParameterInfo& p : parameters_)
        if (!p.hidden()) visible.push_back(p);
    return visible;
}

// Exact title match; the first one wins. The pointer refers into parameters_, which only the
// constructor fills, so it stays valid for the instance's lifetime.
const ParameterInfo* Vst3Plugin::findParameter(const std::string& title) const {
    for (const ParameterInfo& p : parameters_)
        if (p.title == title) return &p;
    return nullptr;
}

// Asks about event bus 0. The mapping interface is queried anew on each call and released before
// returning. A missing interface, or any answer other than V3_TRUE, yields nullopt.
std::optional<v3_param_id> Vst3Plugin::midiControllerParameter(int16_t channel, int16_t controller) {
    v3_midi_mapping** mapping = nullptr;
    if (v3_cpp_obj_query_interface(controller_, v3_midi_mapping_iid, &mapping) != V3_OK || mapping == nullptr)
        return std::nullopt;
    v3_param_id id = 0;
    const v3_result r =
        v3_cpp_obj(mapping)->get_midi_controller_assignment(mapping, 0, channel, controller, &id);
    release(mapping);
    if (r != V3_TRUE) return std::nullopt;
    return id;
}

// Queried from the component on every call, with no caching. Buses whose info query fails are left
// out.
std::vector<BusInfo> Vst3Plugin::buses(int32_t mediaType, int32_t direction) {
    std::vector<BusInfo> list;
    const int32_t count = v3_cpp_obj(component_)->get_bus_count(component_, mediaType, direction);
    for (int32_t i = 0; i < count; ++i) {
        v3_bus_info info{};
        if (v3_cpp_obj(component_)->get_bus_info(component_, mediaType, direction, i, &info) != V3_OK)
            continue;
        list.push_back({info.media_type, info.direction, info.channel_count, fromUtf16(info.bus_name, 128),
                        info.bus_type, info.flags});
    }
    return list;
}

// Always requests realtime mode with 32-bit samples. The rate and block size are stored only when
// the processor accepts them.
v3_result Vst3Plugin::setupProcessing(double sampleRate, int32_t maxBlock) {
    if (processor_ == nullptr) return V3_NOT_IMPLEMENTED;
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxBlock, sampleRate};
    const v3_result r = v3_cpp_obj(processor_)->setup_processing(processor_, &setup);
    if (r == V3_OK) {
        sampleRate_ = sampleRate;
        maxBlock_ = maxBlock;
    }
    return r;
}

// Activation first switches on every bus of both media in both directions, not only the
// default-active ones, and ignores each result. Deactivation leaves the buses as they are. active_
// changes only on success, so the destructor deactivates only an instance that was actually
// activated.
v3_result Vst3Plugin::setActive(bool active) {
    if (active) {
        // Hosts switch on the default buses before activating.
        for (int32_t media : {int32_t(V3_AUDIO), int32_t(V3_EVENT)})
            for (int32_t direction : {int32_t(V3_INPUT), int32_t(V3_OUTPUT)}) {
                const int32_t count = v3_cpp_obj(component_)->get_bus_count(component_, media, direction);
                for (int32_t i = 0; i < count; ++i)
                    v3_cpp_obj(component_)->activate_bus(component_, media, direction, i, true);
            }
    }
    const v3_result r = v3_cpp_obj(component_)->set_active(component_, active);
    if (r == V3_OK) active_ = active;
    return r;
}

// processing_ changes only on success, so the destructor switches off only what was switched on.
v3_result Vst3Plugin::setProcessing(bool processing) {
    if (processor_ == nullptr) return V3_NOT_IMPLEMENTED;
    const v3_result r = v3_cpp_obj(processor_)->set_processing(processor_, processing);
    if (r == V3_OK) processing_ = processing;
    return r;
}

// Buffers are rebuilt on every call from the current bus lists. Each channel gets at least one
// zeroed sample, so frames of 0 still yield valid data pointers. After the call, outputs are
// trimmed to `frames`, with negative values treated as 0. For example, frames 0 gives capacity 1
// and then empty outputs.
ProcessResult Vst3Plugin::process(const ProcessBlock& block) {
    ProcessResult out;
    if (processor_ == nullptr) {
        out.result = V3_NOT_IMPLEMENTED;
        return out;
    }
    const int32_t frames = block.frames;
    const int32_t capacity = std::max(frames, 1);

    // Output buffers for every channel of every output bus; no input buses exist for an instrument
    // but any the plug-in declares get silent buffers.
    const std::vector<BusInfo> outBuses = buses(V3_AUDIO, V3_OUTPUT);
    const std::vector<BusInfo> inBuses = buses(V3_AUDIO, V3_INPUT);
    std::vector<std::vector<float>> inputs;
    // The per-bus pointer arrays must outlive the process call. Channel pointers are taken only
    // after every emplace_back has finished, because a later reallocation of the outer vectors
    // would move the channels and leave the pointers dangling.
    std::vector<std::vector<float*>> inPointers(inBuses.size()), outPointers(outBuses.size());
    std::vector<v3_audio_bus_buffers> inBuffers(inBuses.size()), outBuffers(outBuses.size());
    for (const BusInfo& b : outBuses)
        for (int32_t c = 0; c < b.channelCount; ++c)
            out.outputs.emplace_back(size_t(capacity), 0.0f);
    for (const BusInfo& b : inBuses)
        for (int32_t c = 0; c < b.channelCount; ++c)
            inputs.emplace_back(size_t(capacity), 0.0f);
    // `channel` walks the flat channel list across buses. With output buses of 2 and 1 channels,
    // bus 0 gets outputs[0] and [1], and bus 1 gets outputs[2].
    size_t channel = 0;
    for (size_t b = 0; b < outBuses.size(); ++b) {
        for (int32_t c = 0; c < outBuses[b].channelCount; ++c)
            outPointers[b].push_back(out.outputs[channel++].data());
        outBuffers[b].num_channels = outBuses[b].channelCount;
        outBuffers[b].channel_buffers_32 = outPointers[b].data();
    }
    channel = 0;
    for (size_t b = 0; b < inBuses.size(); ++b) {
        for (int32_t c = 0; c < inBuses[b].channelCount; ++c)
            inPointers[b].push_back(inputs[channel++].data());
        inBuffers[b].num_channels = inBuses[b].channelCount;
        inBuffers[b].channel_buffers_32 = inPointers[b].data();
    }

    ParameterChanges inChanges, outChanges;
    for (const ParameterPoint& p : block.changes)
        inChanges.add(p);
    EventList inEvents, outEvents;
    inEvents.events() = block.events;
    // The context is copied into a local so that data.ctx points at storage that lives through the
    // call. data.ctx is null when the block carries no context.
    v3_process_context context{};
    if (block.context) context = *block.context;

    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_input_buses = static_cast<int32_t>(inBuffers.size());
    data.num_output_buses = static_cast<int32_t>(outBuffers.size());
    // An empty bus list is passed as a null array together with a count of 0.
    data.inputs = inBuffers.empty() ? nullptr : inBuffers.data();
    data.outputs = outBuffers.empty() ? nullptr : outBuffers.data();
    data.input_params = inChanges.handle();
    data.output_params = outChanges.handle();
    data.input_events = inEvents.handle();
    data.output_events = outEvents.handle();
    data.ctx = block.context ? &context : nullptr;

    // The plug-in's result is returned unchanged. Outputs are trimmed and output parameter changes
    // collected even when the call fails.
    out.result = v3_cpp_obj(processor_)->process(processor_, &data);
    for (std::vector<float>& o : out.outputs)
        o.resize(size_t(std::max(frames, 0)));
    out.changes = outChanges.points();
    return out;
}

double Vst3Plugin::normalized(v3_param_id id) {
    return v3_cpp_obj(controller_)->get_parameter_normalised(controller_, id);
}

v3_result Vst3Plugin::setNormalized(v3_param_id id, double value) {
    return v3_cpp_obj(controller_)->set_parameter_normalised(controller_, id, value);
}

// Used by readParameters to turn normalised 0, 1 and the default into the plain minimum, maximum
// and default.
double Vst3Plugin::toPlain(v3_param_id id, double normalized) {
    return v3_cpp_obj(controller_)->normalised_parameter_to_plain(controller_, id, normalized);
}

double Vst3Plugin::toNormalized(v3_param_id id, double plain) {
    return v3_cpp_obj(controller_)->plain_parameter_to_normalised(controller_, id, plain);
}

// Returns an empty string when the controller cannot format the value.
std::string Vst3Plugin::valueText(v3_param_id id, double normalized) {
    v3_str_128 text{};
    if (v3_cpp_obj(controller_)->get_parameter_string_for_value(controller_, id, normalized, text) != V3_OK)
        return {};
    return fromUtf16(text, 128);
}

// A failed get_state returns an empty vector, which looks the same as an empty state.
std::vector<uint8_t> Vst3Plugin::saveState() {
    MemoryStream stream;
    if (v3_cpp_obj(component_)->get_state(component_, stream.handle()) != V3_OK) return {};
    return stream.bytes();
}

// The component reads the stream first; then it is rewound and handed to the controller. The
// controller sees the state only when the component accepted it, and the controller's answer is
// the result. `chunk` caps the bytes per read, 1 << 20 = 1048576 by default.
v3_result Vst3Plugin::restoreState(const std::vector<uint8_t>& bytes, int32_t chunk) {
    MemoryStream stream(bytes, chunk);
    const v3_result r = v3_cpp_obj(component_)->set_state(component_, stream.handle());
    if (r != V3_OK) return r;
    stream.rewind();
    return v3_cpp_obj(controller_)->set_component_state(controller_, stream.handle());
}

} // namespace brinmoor::vst3
