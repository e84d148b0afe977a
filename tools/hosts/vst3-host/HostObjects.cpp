// SPDX-License-Identifier: ISC
#include "HostObjects.h"

#include <algorithm>
#include <cstring>

namespace brinmoor::vst3 {

// Each table starts with the three FUnknown functions followed by the interface's own, matching
// the layout a VST3 caller expects when it follows the object's first member.
struct HostApplicationTable {
    v3_funknown unknown;
    v3_host_application app;
};
struct ComponentHandlerTable {
    v3_funknown unknown;
    v3_component_handler handler;
};
struct MemoryStreamTable {
    v3_funknown unknown;
    v3_bstream stream;
};
struct ParameterQueueTable {
    v3_funknown unknown;
    v3_param_value_queue queue;
};
struct ParameterChangesTable {
    v3_funknown unknown;
    v3_param_changes changes;
};
struct EventListTable {
    v3_funknown unknown;
    v3_event_list list;
};

namespace {

// Returns the new count. Neither function ever frees the object, since the host owns it and the
// count only records what the plug-in holds.
template <class Object> uint32_t V3_API addRef(void* self) {
    return ++static_cast<Object*>(self)->refs;
}

template <class Object> uint32_t V3_API dropRef(void* self) {
    return --static_cast<Object*>(self)->refs;
}

// Answers for the object's own interface (and FUnknown) with the object itself.
template <class Object> v3_result answerQuery(void* self, const v3_tuid iid, void** out, const v3_tuid own) {
    // A matching query hands out the object itself and counts one more reference. Any other iid
    // clears out and reports no interface.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, own)) {
        addRef<Object>(self);
        *out = self;
        return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
}

// Writes one code unit per input byte and stops at capacity minus one, so the terminator always
// fits: with capacity 128, at most 127 characters are copied.
void copyToUtf16(int16_t* out, size_t capacity, const char* text) {
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i)
        out[i] = static_cast<int16_t>(text[i]);
    out[i] = 0;
}

} // namespace

// Reads up to capacity units, or up to the first zero, and encodes them as UTF-8.
std::string fromUtf16(const int16_t* text, size_t capacity) {
    std::string out;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        // Going through uint16_t keeps units above 0x7FFF from sign-extending.
        uint32_t c = static_cast<uint16_t>(text[i]);
        // A high surrogate is joined with a following low one: 0xD83D then 0xDE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. Without a valid partner, or at
        // the end of the buffer, the unit is written on its own as three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity) {
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // The byte count grows with the code point: one byte below 0x80, two below 0x800 (0xE9
        // becomes C3 A9), three below 0x10000, and four otherwise.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- host application ----

struct HostApplicationCalls {
    static v3_result V3_API query(void* self, const v3_tuid iid, void** out) {
        return answerQuery<HostApplication>(self, iid, out, v3_host_application_iid);
    }
    // The name buffer holds 128 UTF-16 units, and copyToUtf16 cuts and terminates the name within
    // that.
    static v3_result V3_API getName(void*, v3_str_128 name) {
        copyToUtf16(name, 128, "Brinmoor VST3 test host");
        return V3_OK;
    }
    // Messages are only needed by plug-ins that split component and controller over a connection;
    // this host does not offer to create them.
    static v3_result V3_API createInstance(void*, v3_tuid, v3_tuid, void** out) {
        *out = nullptr;
        return V3_NO_INTERFACE;
    }
};

static const HostApplicationTable kHostApplicationTable = {
    {HostApplicationCalls::query, addRef<HostApplication>, dropRef<HostApplication>},
    {HostApplicationCalls::getName, HostApplicationCalls::createInstance}};

HostApplication::HostApplication() : HostObject(&kHostApplicationTable) {}

// ---- component handler ----

struct ComponentHandlerCalls {
    static v3_result V3_API query(void* self, const v3_tuid iid, void** out) {
        return answerQuery<ComponentHandler>(self, iid, out, v3_component_handler_iid);
    }
    // Turns the interface pointer back into the object. This works because the table pointer is
    // the object's first member, so both share one address.
    static ComponentHandler& of(void* self) { return *static_cast<ComponentHandler*>(self); }
    // Every edit call is appended in arrival order, so a begin, perform, end sequence can be
    // checked. Begin and end store 0.0 as the value.
    static v3_result V3_API beginEdit(void* self, v3_param_id id) {
        of(self).edits_.push_back({ComponentHandler::EditKind::begin, id, 0.0});
        return V3_OK;
    }
    static v3_result V3_API performEdit(void* self, v3_param_id id, double value) {
        of(self).edits_.push_back({ComponentHandler::EditKind::perform, id, value});
        return V3_OK;
    }
    static v3_result V3_API endEdit(void* self, v3_param_id id) {
        of(self).edits_.push_back({ComponentHandler::EditKind::end, id, 0.0});
        return V3_OK;
    }
    // Flags from all restart requests are OR-ed together until clear resets them: requests with 1
    // then 4 leave 5.
    static v3_result V3_API restartComponent(void* self, int32_t flags) {
        of(self).restartFlags_ |= flags;
        return V3_OK;
    }
};

static const ComponentHandlerTable kComponentHandlerTable = {
    {ComponentHandlerCalls::query, addRef<ComponentHandler>, dropRef<ComponentHandler>},
    {ComponentHandlerCalls::beginEdit, ComponentHandlerCalls::performEdit, ComponentHandlerCalls::endEdit,
     ComponentHandlerCalls::restartComponent}};

ComponentHandler::ComponentHandler() : HostObject(&kComponentHandlerTable) {}

void ComponentHandler::clear() {
    edits_.clear();
    restartFlags_ = 0;
}

// ---- memory stream ----

struct MemoryStreamCalls {
    static v3_result V3_API query(void* self, const v3_tuid iid, void** out) {
        return answerQuery<MemoryStream>(self, iid, out, v3_bstream_iid);
    }
    static MemoryStream& of(void* self) { return *static_cast<MemoryStream*>(self); }
    // Hands out the smallest of the bytes left, count and chunk; a position past the end makes
    // left negative and n zero. With 10000 bytes, chunk 4096 and count 8192, successive calls
    // return 4096, 4096, 1808, then 0. The end of data still returns V3_OK, so callers see it only
    // through done.
    static v3_result V3_API read(void* self, void* buffer, int32_t count, int32_t* done) {
        MemoryStream& s = of(self);
        if (buffer == nullptr || count < 0) return V3_INVALID_ARG;
        const int64_t left = static_cast<int64_t>(s.bytes_.size()) - s.position_;
        const int32_t n =
            static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>({left, count, s.chunk_})));
        if (n > 0) std::memcpy(buffer, s.bytes_.data() + s.position_, static_cast<size_t>(n));
        s.position_ += n;
        if (done != nullptr) *done = n;
        return V3_OK;
    }
    // Writes at the current position and grows bytes to position plus count. A gap left by seeking
    // past the end is filled with zero bytes by resize.
    static v3_result V3_API write(void* self, void* buffer, int32_t count, int32_t* done) {
        MemoryStream& s = of(self);
        if (buffer == nullptr || count < 0) return V3_INVALID_ARG;
        const size_t end = static_cast<size_t>(s.position_) + static_cast<size_t>(count);
        if (s.bytes_.size() < end) s.bytes_.resize(end);
        std::memcpy(s.bytes_.data() + s.position_, buffer, static_cast<size_t>(count));
        s.position_ += count;
        if (done != nullptr) *done = count;
        return V3_OK;
    }
    // Seeking past the end is allowed. An unknown mode or a target below zero is refused, and the
    // position does not move.
    static v3_result V3_API seek(void* self, int64_t offset, int32_t mode, int64_t* result) {
        MemoryStream& s = of(self);
        const int64_t base = mode == V3_SEEK_SET   ? 0
                             : mode == V3_SEEK_CUR ? s.position_
                             : mode == V3_SEEK_END ? static_cast<int64_t>(s.bytes_.size())
                                                   : -1;
        if (base < 0 || base + offset < 0) return V3_INVALID_ARG;
        s.position_ = base + offset;
        if (result != nullptr) *result = s.position_;
        return V3_OK;
    }
    static v3_result V3_API tell(void* self, int64_t* position) {
        if (position == nullptr) return V3_INVALID_ARG;
        *position = of(self).position_;
        return V3_OK;
    }
};

static const MemoryStreamTable kMemoryStreamTable = {
    {MemoryStreamCalls::query, addRef<MemoryStream>, dropRef<MemoryStream>},
    {MemoryStreamCalls::read, MemoryStreamCalls::write, MemoryStreamCalls::seek, MemoryStreamCalls::tell}};

// chunk is raised to at least 1, so a read with data left always advances.
MemoryStream::MemoryStream(std::vector<uint8_t> bytes, int32_t chunk)
    : HostObject(&kMemoryStreamTable), bytes_(std::move(bytes)), chunk_(std::max(1, chunk)) {}

// ---- parameter queue ----

struct ParameterQueueCalls {
    static v3_result V3_API query(void* self, const v3_tuid iid, void** out) {
        return answerQuery<ParameterQueue>(self, iid, out, v3_param_value_queue_iid);
    }
    static ParameterQueue& of(void* self) { return *static_cast<ParameterQueue*>(self); }
    static v3_param_id V3_API id(void* self) { return of(self).id_; }
    static int32_t V3_API count(void* self) { return static_cast<int32_t>(of(self).points_.size()); }
    // An out-of-range index is rejected; otherwise the point at that index is written out.
    static v3_result V3_API point(void* self, int32_t index, int32_t* offset, double* value) {
        const ParameterQueue& q = of(self);
        if (index < 0 || static_cast<size_t>(index) >= q.points_.size()) return V3_INVALID_ARG;
        *offset = q.points_[static_cast<size_t>(index)].offset;
        *value = q.points_[static_cast<size_t>(index)].normalized;
        return V3_OK;
    }
    // Points are appended in call order, not sorted by offset, and the reported index is the last
    // slot.
    static v3_result V3_API addPoint(void* self, int32_t offset, double value, int32_t* index) {
        ParameterQueue& q = of(self);
        q.add(offset, value);
        if (index != nullptr) *index = static_cast<int32_t>(q.points_.size()) - 1;
        return V3_OK;
    }
};

static const ParameterQueueTable kParameterQueueTable = {
    {ParameterQueueCalls::query, addRef<ParameterQueue>, dropRef<ParameterQueue>},
    {ParameterQueueCalls::id, ParameterQueueCalls::count, ParameterQueueCalls::point,
     ParameterQueueCalls::addPoint}};

ParameterQueue::ParameterQueue(v3_param_id id) : HostObject(&kParameterQueueTable), id_(id) {}

// Each point also stores the queue's id, so ParameterChanges::points can flatten queues without
// losing it.
void ParameterQueue::add(int32_t offset, double normalized) {
    points_.push_back({id_, offset, normalized});
}

// ---- parameter changes ----

struct ParameterChangesCalls {
    static v3_result V3_API query(void* self, const v3_tuid iid, void** out) {
        return answerQuery<ParameterChanges>(self, iid, out, v3_param_changes_iid);
    }
    static ParameterChanges& of(void* self) { return *static_cast<ParameterChanges*>(self); }
    static int32_t V3_API count(void* self) { return static_cast<int32_t>(of(self).queues_.size()); }
    // Indexes follow the order in which each id first got a queue; an index out of range gives
    // null.
    static v3_param_value_queue** V3_API data(void* self, int32_t index) {
        ParameterChanges& c = of(self);
        if (index < 0 || static_cast<size_t>(index) >= c.queues_.size()) return nullptr;
        return c.queues_[static_cast<size_t>(index)].handle();
    }
    // Reuses the queue of an id if one exists, so a second addData for the same id returns the
    // same queue. The index is found by comparing addresses, which the deque keeps stable.
    static v3_param_value_queue** V3_API addData(void* self, v3_param_id* id, int32_t* index) {
        ParameterChanges& c = of(self);
        ParameterQueue& q = c.queueFor(*id);
        if (index != nullptr)
            for (size_t i = 0; i < c.queues_.size(); ++i)
                if (&c.queues_[i] == &q) *index = static_cast<int32_t>(i);
        return q.handle();
    }
};

static const ParameterChangesTable kParameterChangesTable = {
    {ParameterChangesCalls::query, addRef<ParameterChanges>, dropRef<ParameterChanges>},
    {ParameterChangesCalls::count, ParameterChangesCalls::data, ParameterChangesCalls::addData}};

ParameterChanges::ParameterChanges() : HostObject(&kParameterChangesTable) {}

// The linear search keeps at most one queue per id; a new id appends a queue at the end.
ParameterQueue& ParameterChanges::queueFor(v3_param_id id) {
    for (ParameterQueue& q : queues_)
        if (q.id() == id) return q;
    return queues_.emplace_back(id);
}

void ParameterChanges::add(const ParameterPoint& point) {
    queueFor(point.id).add(point.offset, point.normalized);
}

// Flattens queue by queue, so points are grouped by id in first-seen order rather than by offset:
// adding id 5 at 0, id 7 at 0, then id 5 at 64 yields 5@0, 5@64, 7@0.
std::vector<ParameterPoint> ParameterChanges::points() const {
    std::vector<ParameterPoint> all;
    for (const ParameterQueue& q : queues_)
        all.insert(all.end(), q.points().begin(), q.points().end());
    return all;
}

// ---- event list ----

struct EventListCalls {
    static v3_result V3_API query(void* self, const v3_tuid iid, void** out) {
        return answerQuery<EventList>(self, iid, out, v3_event_list_iid);
    }
    static EventList& of(void* self) { return *static_cast<EventList*>(self); }
    static uint32_t V3_API count(void* self) { return static_cast<uint32_t>(of(self).events_.size()); }
    // Copies the stored event into the caller's struct. add likewise stores a copy, so later
    // writes through either pointer do not reach the list.
    static v3_result V3_API get(void* self, int32_t index, v3_event* event) {
        const EventList& l = of(self);
        if (index < 0 || static_cast<size_t>(index) >= l.events_.size()) return V3_INVALID_ARG;
        *event = l.events_[static_cast<size_t>(index)];
        return V3_OK;
    }
    static v3_result V3_API add(void* self, v3_event* event) {
        of(self).events_.push_back(*event);
        return V3_OK;
    }
};

static const EventListTable kEventListTable = {
    {EventListCalls::query, addRef<EventList>, dropRef<EventList>},
    {EventListCalls::count, EventListCalls::get, EventListCalls::add}};

EventList::EventList() : HostObject(&kEventListTable) {}

} // namespace brinmoor::vst3
