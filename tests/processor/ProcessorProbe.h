// SPDX-License-Identifier: ISC
#pragma once

// Direct access to an AssistantProcessor's members for tests, plus small waiting helpers.

#include "AssistantProcessor.h"
#include "Waiting.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brinmoor {

struct ProcessorProbe {
    using Lock = std::lock_guard<std::mutex>;

    static int32_t revision(const AssistantProcessor& p) { return p.revision.load(); }
    static int32_t status(const AssistantProcessor& p) { return p.status.load(); }
    static bool dirty(const AssistantProcessor& p) { return p.settingsDirty.load(); }
    static uint64_t pendingUpdates(const AssistantProcessor& p) { return p.pendingHostUpdates.load(); }
    static float rewindRequest(const AssistantProcessor& p) { return p.rewindRequest.load(); }
    static bool captureBusy(const AssistantProcessor& p) { return p.capture.busy(); }
    static Phrase phrase(const AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return p.phrase;
    }
    static std::set<uint32_t> locks(const AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return p.lockedIds;
    }
    static std::string message(const AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return p.statusMessage;
    }
    static std::string exportPath(const AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return p.exportPath;
    }
    static int32_t exportMode(const AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return p.exportMode;
    }
    static bool anyRequest(const AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return p.hasRequest();
    }
    // No request waits and no job runs.
    static bool idle(const AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return !p.hasRequest() && !p.jobRunning;
    }
    static const ProposalSet* currentSet(const AssistantProcessor& p) { return p.currentSet.load(); }
    static bool restoreOpen(const AssistantProcessor& p) { return p.restore.takesSettings(); }
    // How many passes of its loop the worker has begun: once it reads n + 2, pass n + 1 has ended,
    // and it began after the caller read n.
    static uint64_t workerWakeUps(const AssistantProcessor& p) { return p.workerWakeUps.load(); }
    static bool shutdownRequested(const AssistantProcessor& p) { return p.shutdownRequested.load(); }
    // The project restore is over: settings changed from now on are the user's.
    static void settleRestore(AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        p.restore.handle(RestoreEvent::SettleTimePassed);
    }
    // How long a restore takes in the settings that arrive after its notes.
    static void setRestoreSettleTime(AssistantProcessor& p, std::chrono::milliseconds time) {
        Lock lock(p.stateMutex);
        p.restore.setSettleTime(time);
    }
    static std::size_t retiredCount(const AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return p.retiredSets.size();
    }
    // What the audio thread does before reading a set: announce it, then check it is still current.
    static const ProposalSet* announceCurrentSet(AssistantProcessor& p) {
        for (;;) {
            const ProposalSet* set = p.currentSet.load();
            p.setInUse.store(set);
            if (p.currentSet.load() == set) return set;
        }
    }
    static void announce(AssistantProcessor& p, const ProposalSet* set) { p.setInUse.store(set); }
    // Takes the published set back without freeing it; the caller owns it.
    static ProposalSet* withdrawCurrentSet(AssistantProcessor& p) {
        Lock lock(p.stateMutex);
        return p.currentSet.exchange(nullptr);
    }
    // Publishes a set as the worker does; the processor owns it from here.
    static void publish(AssistantProcessor& p, ProposalSet* set) {
        Lock lock(p.stateMutex);
        p.publishProposalSet(set);
    }

    // What the process loop does when a recording stops.
    static void handOverCapture(AssistantProcessor& p, const std::vector<CaptureEvent>& events,
                                double endTime, double tempo, bool overflow) {
        CaptureRecorder& c = p.capture;
        std::copy(events.begin(), events.end(), c.events.begin());
        c.count.store(static_cast<uint32_t>(events.size()));
        c.endTime.store(endTime);
        c.captureTempo.store(tempo);
        c.overflow.store(overflow);
        c.busyFlag.store(true);
        c.ready.store(true);
    }
};

// Records the worker's jobs and lets a test hold a job at its start. The record is shared with
// the observer, so it outlives this object if the processor is destroyed later.
class JobLog {
  public:
    explicit JobLog(AssistantProcessor& p) : shared(std::make_shared<Shared>()) {
        std::shared_ptr<Shared> record = shared;
        p.setJobObserver([record](JobKind kind, bool ended) { record->onJob(kind, ended); });
    }

    // The next job to start waits until release().
    void holdNextJob() {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->holdNext = true;
    }
    bool waitHeld(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(shared->mutex);
        return shared->changed.wait_for(lock, test::scaled(timeout), [&] { return shared->holding; });
    }
    // Lets the held job go on (a hold asked for meanwhile applies to the job after it); with no
    // job held yet, the hold is called off.
    void release() {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->holding)
            shared->holding = false;
        else
            shared->holdNext = false;
        shared->changed.notify_all();
    }
    bool waitEnded(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(shared->mutex);
        return shared->changed.wait_for(lock, test::scaled(timeout),
                                        [&] { return shared->ended.size() >= count; });
    }
    std::vector<JobKind> started() {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->started;
    }
    std::vector<JobKind> ended() {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->ended;
    }

  private:
    struct Shared {
        void onJob(JobKind kind, bool hasEnded) {
            std::unique_lock<std::mutex> lock(mutex);
            if (hasEnded) {
                ended.push_back(kind);
            } else {
                started.push_back(kind);
                if (holdNext) {
                    holdNext = false;
                    holding = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return !holding; });
                }
            }
            changed.notify_all();
        }

        std::mutex mutex;
        std::condition_variable changed;
        bool holdNext = false;
        bool holding = false;
        std::vector<JobKind> started;
        std::vector<JobKind> ended;
    };
    std::shared_ptr<Shared> shared;
};

// Polls until the condition holds (the worker also wakes on its own every 50 ms).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = test::kDefaultWait) {
    return test::waitFor(condition, timeout);
}

// Waits until the worker has gone through two whole passes of its loop that began after this call:
// whatever the state before the call asked of it has been taken up and, if a job, ended.
inline bool workerWentRoundTwice(const AssistantProcessor& p) {
    const uint64_t seen = ProcessorProbe::workerWakeUps(p);
    return test::waitFor([&] { return ProcessorProbe::workerWakeUps(p) >= seen + 3; });
}

} // namespace brinmoor
