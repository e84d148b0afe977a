// SPDX-License-Identifier: ISC
#include "ClapPlugin.h"

#include "clap/fixedpoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace brinmoor::hosts {

namespace {

// These callbacks only count calls in the `HostCalls` that host_data points to; nothing is
// rescanned, cleared or flushed. The lambdas are listed in the struct's field order: rescan,
// clear, request_flush.
const clap_host_params_t kHostParams = {
    [](const clap_host_t* h, clap_param_rescan_flags) {
        ++static_cast<HostCalls*>(h->host_data)->paramsRescan;
    },
    [](const clap_host_t* h, clap_id, clap_param_clear_flags) {
        ++static_cast<HostCalls*>(h->host_data)->paramsClear;
    },
    [](const clap_host_t* h) { ++static_cast<HostCalls*>(h->host_data)->paramsRequestFlush; },
};

const clap_host_state_t kHostState = {
    [](const clap_host_t* h) { ++static_cast<HostCalls*>(h->host_data)->stateMarkDirty; },
};

// Both `on_error` and `loaded` record the load key, with a null key stored as an empty string; the
// location and error arguments are ignored.
const clap_host_preset_load_t kHostPresetLoad = {
    [](const clap_host_t* h, uint32_t, const char*, const char* loadKey, int32_t, const char*) {
        HostCalls* calls = static_cast<HostCalls*>(h->host_data);
        ++calls->presetLoadErrors;
        calls->lastPresetLoadKey = loadKey != nullptr ? loadKey : "";
    },
    [](const clap_host_t* h, uint32_t, const char*, const char* loadKey) {
        HostCalls* calls = static_cast<HostCalls*>(h->host_data);
        ++calls->presetLoaded;
        calls->lastPresetLoadKey = loadKey != nullptr ? loadKey : "";
    },
};

// Every write is appended whole and its full size is returned, so the plug-in never sees a short
// write.
struct WriteStream {
    std::string bytes;
    clap_ostream_t stream{this, [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
                              static_cast<WriteStream*>(s->ctx)->bytes.append(
                                  static_cast<const char*>(buffer), static_cast<std::size_t>(size));
                              return static_cast<int64_t>(size);
                          }};
};

// `bytes` is a reference, so the string must outlive the stream. `chunk` caps each read, and 0
// means no cap.
struct ReadStream {
    const std::string& bytes;
    std::size_t offset = 0;
    uint64_t chunk = 0;
    clap_istream_t stream{this, [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                              ReadStream* self = static_cast<ReadStream*>(s->ctx);
                              // The remaining bytes bound each read, so at the end a read returns
                              // 0. For example, 10 bytes with a chunk of 4 give reads of 4, 4, 2
                              // and then 0.
                              uint64_t n = std::min<uint64_t>(size, self->bytes.size() - self->offset);
                              if (self->chunk != 0) n = std::min(n, self->chunk);
                              std::memcpy(buffer, self->bytes.data() + self->offset,
                                          static_cast<std::size_t>(n));
                              self->offset += static_cast<std::size_t>(n);
                              return static_cast<int64_t>(n);
                          }};
};

// The transport sits at time 0 of the block, and tempo and beat timeline are always flagged as
// present.
clap_event_transport_t makeTransport(const Transport& t) {
    clap_event_transport_t e;
    std::memset(&e, 0, sizeof(e));
    e.header = {sizeof(clap_event_transport_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    e.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    if (t.hasTimeSignature) e.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    if (t.playing) e.flags |= CLAP_TRANSPORT_IS_PLAYING;
    // Beat positions are fixed-point: quarter notes are scaled by `CLAP_BEATTIME_FACTOR` and
    // rounded to the nearest step.
    e.song_pos_beats = static_cast<clap_beattime>(std::llround(t.songPosBeats * CLAP_BEATTIME_FACTOR));
    e.tempo = t.tempo;
    e.tsig_num = t.tsigNum;
    e.tsig_denom = t.tsigDenom;
    // The bar fields are set only when both signature numbers are nonzero, which avoids a division
    // by zero; otherwise they stay zero from the memset. This test ignores `hasTimeSignature`.
    if (t.tsigNum != 0 && t.tsigDenom != 0) {
        // For example, 6/8 gives 6*4/8 = 3 quarters per bar, so a song position of 7.5 lands in
        // bar 2, which starts at 6 quarters.
        const double quartersPerBar = t.tsigNum * 4.0 / t.tsigDenom;
        const double bar = std::floor(t.songPosBeats / quartersPerBar);
        e.bar_number = static_cast<int32_t>(bar);
        e.bar_start = static_cast<clap_beattime>(std::llround(bar * quartersPerBar * CLAP_BEATTIME_FACTOR));
    }
    return e;
}

} // namespace

// The same static tables answer every instance. Both preset-load ids get one table, and unknown
// ids get nullptr.
const void* ClapPlugin::getExtension(const clap_host_t*, const char* id) {
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kHostParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kHostState;
    if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0 || std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
        return &kHostPresetLoad;
    return nullptr;
}

ClapPlugin::ClapPlugin(const ClapModule& module, const std::string& pluginId) {
    host.clap_version = CLAP_VERSION;
    // host_data points at `calls`, so the capture-free callback lambdas below reach the counters
    // without needing the `ClapPlugin` itself.
    host.host_data = &calls;
    host.name = "Brinmoor test host";
    host.vendor = "Brinmoor";
    host.url = "";
    host.version = "1";
    host.get_extension = &ClapPlugin::getExtension;
    // These lambdas capture nothing, so they convert to the plain function pointers that
    // `clap_host_t` holds.
    host.request_restart = [](const clap_host_t* h) {
        ++static_cast<HostCalls*>(h->host_data)->requestRestart;
    };
    host.request_process = [](const clap_host_t* h) {
        ++static_cast<HostCalls*>(h->host_data)->requestProcess;
    };
    host.request_callback = [](const clap_host_t* h) {
        ++static_cast<HostCalls*>(h->host_data)->requestCallback;
    };

    const clap_plugin_factory_t& factory = module.factory();
    // The host struct is filled in before this call because the plug-in receives a pointer to it
    // and may call it from then on.
    plugin = factory.create_plugin(&factory, &host, pluginId.c_str());
    if (plugin == nullptr) throw std::runtime_error(module.path() + " cannot create plug-in " + pluginId);
    if (!plugin->init(plugin)) {
        // The destructor will not run after a throw, so the created instance is destroyed here.
        plugin->destroy(plugin);
        throw std::runtime_error(module.path() + ": plug-in " + pluginId + " failed to init");
    }
    // Extensions are fetched once after `init`. A null pointer makes the matching methods return
    // empty, nullopt or false.
    params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    // The draft id is asked only if the final id gave nothing.
    for (const char* id : {CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT})
        if (presetLoad == nullptr)
            presetLoad = static_cast<const clap_plugin_preset_load_t*>(plugin->get_extension(plugin, id));
}

ClapPlugin::~ClapPlugin() {
    // Processing stops and the plug-in deactivates before `destroy`, whatever state the instance
    // was left in.
    deactivate();
    plugin->destroy(plugin);
}

bool ClapPlugin::hasExtension(const char* id) const {
    return plugin->get_extension(plugin, id) != nullptr;
}

std::vector<ParamInfo> ClapPlugin::parameters() const {
    std::vector<ParamInfo> result;
    if (params == nullptr) return result;
    const uint32_t count = params->count(plugin);
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info;
        std::memset(&info, 0, sizeof(info));
        // Entries whose `get_info` fails are skipped, so the result can be shorter than count and
        // its indices need not match the plug-in's.
        if (!params->get_info(plugin, i, &info)) continue;
        // `strnlen` bounds each fixed-size array, so a name without a terminator is read no
        // further than its size.
        result.push_back({info.id, info.flags, std::string(info.name, strnlen(info.name, CLAP_NAME_SIZE)),
                          std::string(info.module, strnlen(info.module, CLAP_PATH_SIZE)), info.min_value,
                          info.max_value, info.default_value});
    }
    return result;
}

std::optional<double> ClapPlugin::parameterValue(uint32_t paramId) const {
    double value = 0.0;
    if (params == nullptr || !params->get_value(plugin, paramId, &value)) return std::nullopt;
    return value;
}

std::optional<std::string> ClapPlugin::valueToText(uint32_t paramId, double value) const {
    // The buffer starts zeroed and is read back with a bound, so text that fills it without a
    // terminator still ends at 256 bytes.
    char text[256] = {};
    if (params == nullptr || !params->value_to_text(plugin, paramId, value, text, sizeof(text)))
        return std::nullopt;
    return std::string(text, strnlen(text, sizeof(text)));
}

std::vector<AudioPortInfo> ClapPlugin::audioPorts(bool input) const {
    std::vector<AudioPortInfo> result;
    const auto* ports =
        static_cast<const clap_plugin_audio_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    if (ports == nullptr) return result;
    const uint32_t count = ports->count(plugin, input);
    for (uint32_t i = 0; i < count; ++i) {
        clap_audio_port_info_t info;
        std::memset(&info, 0, sizeof(info));
        // Ports whose `get` fails are skipped, and a null port_type becomes an empty string.
        if (ports->get(plugin, i, input, &info))
            result.push_back({info.id, std::string(info.name, strnlen(info.name, CLAP_NAME_SIZE)), info.flags,
                              info.channel_count, info.port_type != nullptr ? info.port_type : ""});
    }
    return result;
}

std::vector<NotePortInfo> ClapPlugin::notePorts(bool input) const {
    std::vector<NotePortInfo> result;
    const auto* ports =
        static_cast<const clap_plugin_note_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_NOTE_PORTS));
    if (ports == nullptr) return result;
    const uint32_t count = ports->count(plugin, input);
    for (uint32_t i = 0; i < count; ++i) {
        clap_note_port_info_t info;
        std::memset(&info, 0, sizeof(info));
        if (ports->get(plugin, i, input, &info))
            result.push_back({info.id, std::string(info.name, strnlen(info.name, CLAP_NAME_SIZE)),
                              info.supported_dialects, info.preferred_dialect});
    }
    return result;
}

// Activating again first stops and deactivates. `maxBlock` records maxFrames so `process` can
// reject larger blocks, and steady time restarts at 0.
bool ClapPlugin::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    deactivate();
    isActive = plugin->activate(plugin, sampleRate, minFrames, maxFrames);
    maxBlock = isActive ? maxFrames : 0;
    steadyTime = 0;
    return isActive;
}

void ClapPlugin::deactivate() {
    // Processing is stopped before deactivation; each flag is cleared so repeated calls do
    // nothing.
    if (isProcessing) {
        plugin->stop_processing(plugin);
        isProcessing = false;
    }
    if (isActive) {
        plugin->deactivate(plugin);
        isActive = false;
    }
}

ProcessResult ClapPlugin::process(uint32_t frames, const InputEvents& events, const Transport* transport) {
    ProcessResult result;
    // An inactive plug-in or an oversize block returns the default result, `CLAP_PROCESS_ERROR`
    // with no outputs, without calling the plug-in.
    if (!isActive || frames > maxBlock) return result;
    if (!isProcessing) {
        // Processing starts on the first block. If it fails, `isProcessing` stays false, and the
        // next call tries again.
        if (!plugin->start_processing(plugin)) return result;
        isProcessing = true;
    }

    // Inputs are silent; outputs start as NaN so a plug-in that leaves them unwritten shows.
    const std::vector<AudioPortInfo> inPorts = audioPorts(true);
    const std::vector<AudioPortInfo> outPorts = audioPorts(false);
    std::vector<std::vector<float>> inputs;
    for (const AudioPortInfo& p : inPorts)
        for (uint32_t c = 0; c < p.channelCount; ++c)
            inputs.emplace_back(frames, 0.0f);
    for (const AudioPortInfo& p : outPorts)
        for (uint32_t c = 0; c < p.channelCount; ++c)
            result.outputs.emplace_back(frames, std::numeric_limits<float>::quiet_NaN());

    // Pointers are taken only after every channel vector exists, so no later `emplace_back` can
    // move the data they point at.
    std::vector<float*> inPointers, outPointers;
    for (auto& ch : inputs)
        inPointers.push_back(ch.data());
    for (auto& ch : result.outputs)
        outPointers.push_back(ch.data());
    std::vector<clap_audio_buffer_t> inBuffers, outBuffers;
    std::size_t next = 0;
    for (const AudioPortInfo& p : inPorts) {
        // Each port gets a slice of the flat pointer array; ports with 2 and 1 channels start at
        // offsets 0 and 2. There are no 64-bit buffers, and latency and constant mask are 0.
        inBuffers.push_back({inPointers.data() + next, nullptr, p.channelCount, 0, 0});
        next += p.channelCount;
    }
    next = 0;
    for (const AudioPortInfo& p : outPorts) {
        outBuffers.push_back({outPointers.data() + next, nullptr, p.channelCount, 0, 0});
        next += p.channelCount;
    }

    // A fresh queue is used for each block, with the configured capacity.
    OutputEvents out;
    out.setCapacity(outputCapacity);
    // This stays uninitialised when no transport is given; its address is passed only after it has
    // been filled.
    clap_event_transport_t clapTransport;
    if (transport != nullptr) clapTransport = makeTransport(*transport);

    clap_process_t process;
    std::memset(&process, 0, sizeof(process));
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.transport = transport != nullptr ? &clapTransport : nullptr;
    process.audio_inputs = inBuffers.empty() ? nullptr : inBuffers.data();
    process.audio_outputs = outBuffers.empty() ? nullptr : outBuffers.data();
    process.audio_inputs_count = static_cast<uint32_t>(inBuffers.size());
    process.audio_outputs_count = static_cast<uint32_t>(outBuffers.size());
    process.in_events = events.list();
    process.out_events = out.list();

    result.status = plugin->process(plugin, &process);
    // Steady time advances by the block length whatever status the plug-in returned.
    steadyTime += frames;
    // The recorded events are copied out because `out` is destroyed on return.
    result.paramValues = out.paramValues();
    result.outputEventTypes = out.types();
    result.outputsInTimeOrder = out.inTimeOrder();
    return result;
}

std::vector<ParamValueEvent> ClapPlugin::flushParameters(const InputEvents& events) {
    OutputEvents out;
    out.setCapacity(outputCapacity);
    // Pushed events go to a capacity-limited queue, but only the parameter values are returned.
    if (params != nullptr && params->flush != nullptr) params->flush(plugin, events.list(), out.list());
    return out.paramValues();
}

std::optional<std::string> ClapPlugin::saveState() const {
    if (state == nullptr) return std::nullopt;
    WriteStream w;
    // When save fails, any bytes already written are dropped.
    if (!state->save(plugin, &w.stream)) return std::nullopt;
    return w.bytes;
}

bool ClapPlugin::loadState(const std::string& bytes, uint32_t chunkSize) {
    if (state == nullptr) return false;
    // The reader borrows `bytes`, which stays alive for the whole `load` call.
    ReadStream r{bytes};
    r.chunk = chunkSize;
    return state->load(plugin, &r.stream);
}

std::optional<bool> ClapPlugin::loadPreset(uint32_t locationKind, const char* location, const char* loadKey) {
    if (presetLoad == nullptr) return std::nullopt;
    // The plug-in's answer is wrapped as is; nullopt means only that the extension is missing.
    return presetLoad->from_location(plugin, locationKind, location, loadKey);
}

void ClapPlugin::idle() {
    // `on_main_thread` runs at most once per `idle` call, however many requests arrived since the
    // last one. For example, two requests between idles give a single call.
    if (callbacksRun == calls.requestCallback) return;
    callbacksRun = calls.requestCallback;
    plugin->on_main_thread(plugin);
}

} // namespace brinmoor::hosts
