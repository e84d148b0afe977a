// SPDX-License-Identifier: ISC
#pragma once

// One plug-in instance driven as a VST3 host drives it: component and edit controller (connected
// when they are separate objects), buses, parameters, processing setup, process calls and states.

#include "Vst3Module.h"

#include <optional>
#include <string>
#include <vector>

namespace brinmoor::vst3 {

struct BusInfo {
    int32_t mediaType = 0; // V3_AUDIO or V3_EVENT
    int32_t direction = 0; // V3_INPUT or V3_OUTPUT
    int32_t channelCount = 0;
    std::string name;
    int32_t busType = 0;
    uint32_t flags = 0;
};

struct ParameterInfo {
    v3_param_id id = 0;
    std::string title;
    std::string shortTitle;
    std::string units;
    int32_t stepCount = 0;
    double defaultNormalized = 0.0;
    int32_t flags = 0;
    // Plain values as the controller converts them.
    double minimum = 0.0;
    double maximum = 0.0;
    double defaultValue = 0.0;

    bool hidden() const { return (flags & V3_PARAM_IS_HIDDEN) != 0; }
    bool automatable() const { return (flags & V3_PARAM_CAN_AUTOMATE) != 0; }
    bool readOnly() const { return (flags & V3_PARAM_READ_ONLY) != 0; }
    bool programChange() const { return (flags & V3_PARAM_PROGRAM_CHANGE) != 0; }
};

// What one process call carries in.
struct ProcessBlock {
    int32_t frames = 0;
    std::vector<ParameterPoint> changes;
    std::vector<v3_event> events;
    std::optional<v3_process_context> context;
};

// What one process call gives back.
struct ProcessResult {
    v3_result result = V3_OK;
    std::vector<std::vector<float>> outputs; // one per output channel, over all output buses
    std::vector<ParameterPoint> changes;     // parameter changes the plug-in reported
};

class Vst3Plugin {
  public:
    // Creates and initialises the module's "Audio Module Class". Throws std::runtime_error.
    explicit Vst3Plugin(Vst3Module& module);
    ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    // True when the component is its own edit controller (no separate controller class used).
    bool controllerIsComponent() const { return controllerIsComponent_; }
    // True when component and controller were joined through their connection points.
    bool connected() const { return connected_; }

    std::vector<BusInfo> buses(int32_t mediaType, int32_t direction);
    // Every parameter the controller lists, in its order, hidden ones included.
    const std::vector<ParameterInfo>& parameters() const { return parameters_; }
    // The parameters a DAW shows: the hidden ones (DPF's program and MIDI-CC helpers) left out.
    std::vector<ParameterInfo> visibleParameters() const;
    const ParameterInfo* findParameter(const std::string& title) const;
    // The parameter the plug-in maps a MIDI controller to, when it offers a MIDI mapping.
    std::optional<v3_param_id> midiControllerParameter(int16_t channel, int16_t controller);

    v3_result setupProcessing(double sampleRate, int32_t maxBlock);
    v3_result setActive(bool active);
    v3_result setProcessing(bool processing);
    ProcessResult process(const ProcessBlock& block);

    // Edit controller.
    double normalized(v3_param_id id);
    v3_result setNormalized(v3_param_id id, double value);
    double toPlain(v3_param_id id, double normalized);
    double toNormalized(v3_param_id id, double plain);
    std::string valueText(v3_param_id id, double normalized);

    // The component's state as a host stores it in a project, and its restore (component first,
    // then the controller, as hosts do). The stream hands out at most `chunk` bytes per read; hosts'
    // memory streams answer every read in full.
    std::vector<uint8_t> saveState();
    v3_result restoreState(const std::vector<uint8_t>& bytes, int32_t chunk = 1 << 20);

    ComponentHandler& handler() { return handler_; }
    double sampleRate() const { return sampleRate_; }

  private:
    void readParameters();

    Vst3Module& module_;
    ComponentHandler handler_;
    v3_component** component_ = nullptr;
    v3_audio_processor** processor_ = nullptr;
    v3_edit_controller** controller_ = nullptr;
    v3_connection_point** componentPoint_ = nullptr;
    v3_connection_point** controllerPoint_ = nullptr;
    bool controllerIsComponent_ = false;
    bool connected_ = false;
    bool active_ = false;
    bool processing_ = false;
    double sampleRate_ = 0.0;
    int32_t maxBlock_ = 0;
    std::vector<ParameterInfo> parameters_;
};

} // namespace brinmoor::vst3
