// SPDX-License-Identifier: ISC
#pragma once

// The objects a VST3 host hands to a plug-in: its application, a component handler, a memory stream
// for states, parameter changes and an event list. Each object's first member points to its table of
// functions, which makes a pointer to the object a VST3 interface pointer. The host owns them; the
// reference counts only record what the plug-in holds.

#include "Vst3Api.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace brinmoor::vst3 {

// First in every host object: the table of functions, then the reference count.
template <class Table> struct HostObject {
    explicit HostObject(const Table* functions) : table(functions) {}
    const Table* table;
    std::atomic<uint32_t> refs{1};
};

struct HostApplicationTable;
struct ComponentHandlerTable;
struct MemoryStreamTable;
struct ParameterQueueTable;
struct ParameterChangesTable;
struct EventListTable;

class HostApplication : public HostObject<HostApplicationTable> {
  public:
    HostApplication();
    v3_funknown** handle() { return reinterpret_cast<v3_funknown**>(this); }
    uint32_t references() const { return refs; }
};

// Records what the controller tells the host: edits and restart requests.
class ComponentHandler : public HostObject<ComponentHandlerTable> {
  public:
    enum class EditKind { begin, perform, end };
    struct Edit {
        EditKind kind;
        v3_param_id id;
        double normalized;
    };

    ComponentHandler();
    v3_component_handler** handle() { return reinterpret_cast<v3_component_handler**>(this); }
    const std::vector<Edit>& edits() const { return edits_; }
    int32_t restartFlags() const { return restartFlags_; }
    void clear();

  private:
    std::vector<Edit> edits_;
    int32_t restartFlags_ = 0;

    friend struct ComponentHandlerCalls;
};

// A growable byte stream; reads hand out at most `chunk` bytes per call, as hosts that stream
// project data do.
class MemoryStream : public HostObject<MemoryStreamTable> {
  public:
    explicit MemoryStream(std::vector<uint8_t> bytes = {}, int32_t chunk = 4096);
    v3_bstream** handle() { return reinterpret_cast<v3_bstream**>(this); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void rewind() { position_ = 0; }

  private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
    int32_t chunk_;

    friend struct MemoryStreamCalls;
};

// One point of a parameter change: VST3 id, sample offset in the block, normalised value.
struct ParameterPoint {
    v3_param_id id;
    int32_t offset;
    double normalized;
};

class ParameterQueue : public HostObject<ParameterQueueTable> {
  public:
    explicit ParameterQueue(v3_param_id id);
    v3_param_value_queue** handle() { return reinterpret_cast<v3_param_value_queue**>(this); }
    v3_param_id id() const { return id_; }
    const std::vector<ParameterPoint>& points() const { return points_; }
    void add(int32_t offset, double normalized);

  private:
    v3_param_id id_;
    std::vector<ParameterPoint> points_;

    friend struct ParameterQueueCalls;
};

// Parameter changes of one process call, in either direction.
class ParameterChanges : public HostObject<ParameterChangesTable> {
  public:
    ParameterChanges();
    v3_param_changes** handle() { return reinterpret_cast<v3_param_changes**>(this); }
    void add(const ParameterPoint& point);
    std::vector<ParameterPoint> points() const;
    void clear() { queues_.clear(); }

  private:
    ParameterQueue& queueFor(v3_param_id id);

    std::deque<ParameterQueue> queues_; // a deque keeps handed-out queue pointers valid

    friend struct ParameterChangesCalls;
};

class EventList : public HostObject<EventListTable> {
  public:
    EventList();
    v3_event_list** handle() { return reinterpret_cast<v3_event_list**>(this); }
    std::vector<v3_event>& events() { return events_; }

  private:
    std::vector<v3_event> events_;

    friend struct EventListCalls;
};

} // namespace brinmoor::vst3
