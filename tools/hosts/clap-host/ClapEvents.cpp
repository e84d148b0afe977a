// SPDX-License-Identifier: ISC
#include "ClapEvents.h"

#include <algorithm>
#include <cstring>

namespace brinmoor::hosts {

// The list view carries this object as ctx, so the static callbacks `sizeOf` and `get` can reach
// the event vector from a bare `clap_input_events_t` pointer.
InputEvents::InputEvents() : clapList{this, &InputEvents::sizeOf, &InputEvents::get} {}

// The copy builds its own list view with ctx pointing at the new object; copying `other.clapList`
// would leave ctx aimed at `other`.
InputEvents::InputEvents(const InputEvents& other)
    : events(other.events), clapList{this, &InputEvents::sizeOf, &InputEvents::get} {}

// Only the events are copied; `clapList` keeps ctx pointing at this object, so the list stays
// bound to the object that owns it.
InputEvents& InputEvents::operator=(const InputEvents& other) {
    events = other.events;
    return *this;
}

void InputEvents::insert(const Event& event) {
    // `upper_bound` places the new event after every event with the same time, so the vector stays
    // sorted and equal times keep insertion order. For example, with times 0, 5, 5, 9, a new event
    // at 5 goes in at index 3, just before 9.
    const auto later = std::upper_bound(events.begin(), events.end(), event.header.time,
                                        [](uint32_t t, const Event& e) { return t < e.header.time; });
    events.insert(later, event);
}

InputEvents& InputEvents::noteOn(uint32_t time, int key, int velocity, int channel) {
    // Status 0x90 is MIDI note-on, and the channel is masked to its low four bits, so channel 17
    // becomes 1; key and velocity are truncated to a byte without a range check.
    return midi(time, static_cast<uint8_t>(0x90 | (channel & 0x0F)), static_cast<uint8_t>(key),
                static_cast<uint8_t>(velocity));
}

InputEvents& InputEvents::noteOff(uint32_t time, int key, int channel) {
    // Status 0x80 is MIDI note-off, sent here with a release velocity of 0.
    return midi(time, static_cast<uint8_t>(0x80 | (channel & 0x0F)), static_cast<uint8_t>(key), 0);
}

InputEvents& InputEvents::clapNote(uint32_t time, bool on, int key, double velocity, int channel) {
    Event e;
    // Zeroing the whole union leaves every field not assigned below at zero, including bytes past
    // the end of the smaller note struct.
    std::memset(&e, 0, sizeof(e));
    e.note.header = {sizeof(clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID,
                     static_cast<uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
    // A note_id of -1 means the note carries no id, and port_index 0 addresses the first note
    // port.
    e.note.note_id = -1;
    e.note.port_index = 0;
    e.note.channel = static_cast<int16_t>(channel);
    e.note.key = static_cast<int16_t>(key);
    e.note.velocity = velocity;
    insert(e);
    return *this;
}

InputEvents& InputEvents::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    Event e;
    std::memset(&e, 0, sizeof(e));
    // The header size is that of the MIDI struct, not of the union, so the plug-in reads only the
    // struct named by the type.
    e.midi.header = {sizeof(clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.midi.port_index = 0;
    e.midi.data[0] = status;
    e.midi.data[1] = data1;
    e.midi.data[2] = data2;
    insert(e);
    return *this;
}

InputEvents& InputEvents::paramValue(uint32_t time, uint32_t paramId, double value) {
    Event e;
    std::memset(&e, 0, sizeof(e));
    e.param.header = {sizeof(clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID,
                      CLAP_EVENT_PARAM_VALUE, 0};
    e.param.param_id = paramId;
    e.param.cookie = nullptr;
    e.param.note_id = -1;
    // Port, channel and key of -1 make the change apply to the parameter as a whole rather than to
    // one note.
    e.param.port_index = -1;
    e.param.channel = -1;
    e.param.key = -1;
    e.param.value = value;
    insert(e);
    return *this;
}

uint32_t InputEvents::sizeOf(const clap_input_events_t* list) {
    return static_cast<const InputEvents*>(list->ctx)->size();
}

const clap_event_header_t* InputEvents::get(const clap_input_events_t* list, uint32_t index) {
    const InputEvents* self = static_cast<const InputEvents*>(list->ctx);
    // The returned pointer aims into the vector, so it stays valid only until the events are next
    // changed; an out-of-range index gives nullptr.
    return index < self->events.size() ? &self->events[index].header : nullptr;
}

OutputEvents::OutputEvents() : clapList{this, &OutputEvents::tryPush} {}

// Only what was recorded is reset; the capacity stays, so a limit set once holds across later
// blocks.
void OutputEvents::clear() {
    params.clear();
    pushedTypes.clear();
    lastTime = 0;
    ordered = true;
    refusedCount = 0;
}

bool OutputEvents::tryPush(const clap_output_events_t* list, const clap_event_header_t* event) {
    OutputEvents* self = static_cast<OutputEvents*>(list->ctx);
    // Once the recorded count reaches capacity, every further push is refused, counted and
    // reported to the plug-in as false. With a capacity of 2, the third push fails.
    if (self->pushedTypes.size() >= self->capacity) {
        ++self->refusedCount;
        return false;
    }
    // The first push cannot break the order. After an event earlier than its predecessor,
    // `ordered` stays false until `clear`.
    if (!self->pushedTypes.empty() && event->time < self->lastTime) self->ordered = false;
    self->lastTime = event->time;
    self->pushedTypes.push_back(event->type);
    // Only core-space parameter values large enough to hold the full struct are decoded; every
    // other event is recorded by type alone.
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE &&
        event->size >= sizeof(clap_event_param_value_t)) {
        const auto* p = reinterpret_cast<const clap_event_param_value_t*>(event);
        self->params.push_back({event->time, p->param_id, p->value});
    }
    return true;
}

} // namespace brinmoor::hosts
