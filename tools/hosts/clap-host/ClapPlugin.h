// SPDX-License-Identifier: ISC
#pragma once

#include "ClapEvents.h"
#include "ClapModule.h"

#include "clap/ext/audio-ports.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/preset-load.h"
#include "clap/ext/state.h"
#include "clap/host.h"
#include "clap/plugin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brinmoor::hosts {

struct ParamInfo {
    uint32_t id;
    uint32_t flags; // CLAP_PARAM_IS_*
    std::string name;
    std::string module;
    double minValue;
    double maxValue;
    double defaultValue;

    bool automatable() const { return (flags & CLAP_PARAM_IS_AUTOMATABLE) != 0; }
    bool stepped() const { return (flags & CLAP_PARAM_IS_STEPPED) != 0; }
    bool readOnly() const { return (flags & CLAP_PARAM_IS_READONLY) != 0; }
};

struct AudioPortInfo {
    uint32_t id;
    std::string name;
    uint32_t flags;
    uint32_t channelCount;
    std::string portType;
};

struct NotePortInfo {
    uint32_t id;
    std::string name;
    uint32_t supportedDialects;
    uint32_t preferredDialect;
};

// The transport a host passes with a block. Positions are in quarter notes.
struct Transport {
    bool playing = true;
    double tempo = 120.0;
    double songPosBeats = 0.0;
    bool hasTimeSignature = true;
    uint16_t tsigNum = 4;
    uint16_t tsigDenom = 4;
};

// What one process() call gave back.
struct ProcessResult {
    clap_process_status status = CLAP_PROCESS_ERROR;
    std::vector<std::vector<float>> outputs; // every output channel of every output port, in order
    std::vector<ParamValueEvent> paramValues;
    std::vector<uint16_t> outputEventTypes;
    bool outputsInTimeOrder = true;
};

// Calls the plug-in made on the host, counted.
struct HostCalls {
    uint32_t requestRestart = 0;
    uint32_t requestProcess = 0;
    uint32_t requestCallback = 0;
    uint32_t paramsRescan = 0;
    uint32_t paramsClear = 0;
    uint32_t paramsRequestFlush = 0;
    uint32_t stateMarkDirty = 0;
    uint32_t presetLoaded = 0;     // clap_host_preset_load.loaded
    uint32_t presetLoadErrors = 0; // clap_host_preset_load.on_error
    std::string lastPresetLoadKey; // the load key of either
};

// One plug-in instance inside this host: created and initialised on construction, deactivated and
// destroyed on destruction. Every call runs on the calling thread, which plays both the host's main
// thread and its audio thread.
class ClapPlugin {
  public:
    // Throws std::runtime_error when the module has no plug-in with this id or it fails to init.
    ClapPlugin(const ClapModule& module, const std::string& pluginId);
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    const clap_plugin_descriptor_t& descriptor() const { return *plugin->desc; }
    const clap_plugin_t& raw() const { return *plugin; }
    bool hasExtension(const char* id) const;
    const HostCalls& hostCalls() const { return calls; }

    std::vector<ParamInfo> parameters() const;
    std::optional<double> parameterValue(uint32_t paramId) const;
    std::optional<std::string> valueToText(uint32_t paramId, double value) const;
    std::vector<AudioPortInfo> audioPorts(bool input) const;
    std::vector<NotePortInfo> notePorts(bool input) const;

    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool active() const { return isActive; }

    // One block: starts processing on first use, hands over the events (and the transport, when
    // given) and returns the audio and the events the plug-in pushed.
    ProcessResult process(uint32_t frames, const InputEvents& events = InputEvents(),
                          const Transport* transport = nullptr);
    // Limits how many events the host's output queue takes per call (a host whose queue runs full).
    void setOutputEventCapacity(uint32_t maxEvents) { outputCapacity = maxEvents; }

    // params.flush() outside processing, as a host does while no audio runs.
    std::vector<ParamValueEvent> flushParameters(const InputEvents& events = InputEvents());

    // The plug-in's state as saved in a project; nullopt when it refuses.
    std::optional<std::string> saveState() const;
    // Loads a saved state, offering it in reads of at most chunkSize bytes (0: all at once).
    bool loadState(const std::string& bytes, uint32_t chunkSize = 0);

    // Loads a preset that preset discovery found, through the plug-in's preset-load extension (or
    // its draft id); nullopt when the plug-in has neither.
    std::optional<bool> loadPreset(uint32_t locationKind, const char* location, const char* loadKey);

    // Runs on_main_thread when the plug-in asked for a callback.
    void idle();

  private:
    static const void* getExtension(const clap_host_t* host, const char* id);

    clap_host_t host;
    HostCalls calls;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_preset_load_t* presetLoad = nullptr;
    bool isActive = false;
    bool isProcessing = false;
    uint32_t maxBlock = 0;
    int64_t steadyTime = 0;
    uint32_t callbacksRun = 0;
    uint32_t outputCapacity = UINT32_MAX;
};

} // namespace brinmoor::hosts
