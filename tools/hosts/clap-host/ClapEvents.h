// SPDX-License-Identifier: ISC
#pragma once

#include "clap/events.h"

#include <cstdint>
#include <vector>

namespace brinmoor::hosts {

// Events a host hands to process() or params.flush(): note and MIDI input, parameter changes.
// Events are kept sorted by time (stable), as CLAP requires.
class InputEvents {
  public:
    InputEvents();
    InputEvents(const InputEvents& other);
    InputEvents& operator=(const InputEvents& other);

    // A MIDI-dialect note (the plug-in's note port speaks MIDI): channel 0..15, velocity 0..127.
    InputEvents& noteOn(uint32_t time, int key, int velocity = 100, int channel = 0);
    InputEvents& noteOff(uint32_t time, int key, int channel = 0);
    // A CLAP-dialect note event, as some hosts send anyway; velocity 0..1.
    InputEvents& clapNote(uint32_t time, bool on, int key, double velocity, int channel = 0);
    InputEvents& midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    InputEvents& paramValue(uint32_t time, uint32_t paramId, double value);

    void clear() { events.clear(); }
    uint32_t size() const { return static_cast<uint32_t>(events.size()); }
    const clap_input_events_t* list() const { return &clapList; }

  private:
    union Event {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_midi_t midi;
        clap_event_param_value_t param;
    };
    void insert(const Event& event);
    static uint32_t sizeOf(const clap_input_events_t* list);
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index);

    std::vector<Event> events;
    clap_input_events_t clapList;
};

// One CLAP_EVENT_PARAM_VALUE the plug-in pushed to the host.
struct ParamValueEvent {
    uint32_t time;
    uint32_t paramId;
    double value;
};

// The output queue a host offers; it records what the plug-in pushes. A capacity can be set to
// play a host whose queue runs full.
class OutputEvents {
  public:
    OutputEvents();
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;

    void setCapacity(uint32_t maxEvents) { capacity = maxEvents; }
    void clear();
    const clap_output_events_t* list() const { return &clapList; }

    const std::vector<ParamValueEvent>& paramValues() const { return params; }
    // Every event pushed, by type, in push order (including parameter values).
    const std::vector<uint16_t>& types() const { return pushedTypes; }
    // True when every pushed event came no earlier than the one before it.
    bool inTimeOrder() const { return ordered; }
    uint32_t refused() const { return refusedCount; }

  private:
    static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event);

    std::vector<ParamValueEvent> params;
    std::vector<uint16_t> pushedTypes;
    uint32_t lastTime = 0;
    bool ordered = true;
    uint32_t capacity = UINT32_MAX;
    uint32_t refusedCount = 0;
    clap_output_events_t clapList;
};

} // namespace brinmoor::hosts
