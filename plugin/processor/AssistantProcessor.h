// SPDX-License-Identifier: ISC
#pragma once

#include "CaptureRecorder.h"
#include "DeferredSynth.h"
#include "GuideSynth.h"
#include "HostCallTrace.h"
#include "MidiFileReader.h"
#include "OutputGain.h"
#include "ParameterIndex.h"
#include "Phrase.h"
#include "PreviewPlayer.h"
#include "ProposalScratch.h"
#include "ProposalSet.h"
#include "RealtimeHost.h"
#include "RestoreMachine.h"
#include "StatusCode.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brinmoor {

// The kinds of background job, in the order the worker prefers them.
enum class JobKind { Capture, Import, Restore, Generate, Export };

// Everything the plug-in does, without the framework: BrinmoorPlugin forwards each host call here,
// so tests can drive the processor directly.
//
// Threads: the host's audio thread (run, setParameterValue), the threads that deliver states and
// poll the texts (getState, setState, infoText, viewText; they take stateMutex), and the worker
// (workerLoop), started last by the constructor and joined by the destructor.
class AssistantProcessor {
  public:
    AssistantProcessor();
    ~AssistantProcessor(); // lets a running job finish, then frees every proposal set
    AssistantProcessor(const AssistantProcessor&) = delete;
    AssistantProcessor& operator=(const AssistantProcessor&) = delete;

    // Parameters: atomics only, callable from any thread including the audio thread.
    float getParameterValue(uint32_t index) const;
    void setParameterValue(uint32_t index, float value);
    void loadProgram(uint32_t index);

    // States and texts: take stateMutex.
    std::string getState(const std::string& key) const;
    void setState(const std::string& key, const char* value);
    std::string infoText() const;
    std::string viewText() const;
    // The bytes an export of `variant` in `mode` would write now (ExportSelection.h), for a drag
    // out of the editor; throws UserError with the export's refusal. Never the audio thread.
    std::vector<uint8_t> exportBytes(int variant, int mode) const;

    // Bits of the input parameters the processor changed itself since the last call (bit i =
    // parameter i); the caller reports those values to the host.
    uint64_t takePendingHostUpdates() { return pendingHostUpdates.exchange(0); }

    // Key, scale, tempo, play and record the processor set itself (an import, a capture, a preview
    // or a recording that ended) that the host could not be told of, bit i = parameter i; taking
    // them forgets them. The open editor hands them to the host as a knob turn would. Any thread.
    uint64_t takeMissedHostUpdates() { return missedHostUpdates.exchange(0); }
    // A value the musician has just set in the editor outranks a change the host missed before it.
    void dropMissedHostUpdate(uint32_t index);

    // Audio thread (ProcessLoop.cpp): never allocates, locks or waits.
    void activate(double sampleRate);
    void sampleRateChanged(double sampleRate);
    void run(float** outputs, uint32_t frames, RealtimeHost& host);

    // Observation of the worker for tests: called on the worker thread when a job starts (after
    // its inputs were copied and the lock released) and when it has ended.
    using JobObserver = std::function<void(JobKind kind, bool ended)>;
    void setJobObserver(JobObserver observer);

#if defined(BRINMOOR_HOST_CALL_TRACE)
    // The framework's deactivate, which the processor has no use for otherwise (HostCallTrace.h).
    void deactivated() {
        hostCallTrace.record(TraceCall::Deactivate, restoreNow());
    }
#endif

  private:
    friend struct ProcessorProbe; // tests read and fill members directly

    // Job inputs copied under the lock when a job is taken.
    struct JobInputs {
        JobKind kind = JobKind::Generate;
        GenerationSettings settings;
        Phrase phrase;
        int32_t startRevision = 0;
        std::string sourcePath;
        std::string exportPath;
        int32_t exportMode = 0;
        int variant = 0;
        bool restoreCarriesNotes = false; // taken while the restore machine awaited it
    };

    // Parameters and setState (AssistantProcessor.cpp).
    void stopPreview();
    void markChanged(); // settingsDirty and revision, as every stale-making change does
    void clearDirtyUnlessChanged(int32_t startRevision);             // worker, after publishing a job's set
    void takeState(const std::string& key, const std::string& text); // needs stateMutex
    void applyAction(const std::string& action);
    uint8_t restoreNow() const {
        return static_cast<uint8_t>(restore.state());
    }                                           // for the trace
    GenerationSettings currentSettings() const; // needs stateMutex for the locks

    // Worker (WorkerThread.cpp).
    void workerLoop();
    bool hasRequest() const;
    bool takeJob(JobInputs& job);
    void runJob(JobInputs& job);
    void runCaptureJob(JobInputs& job);
    void runImportJob(JobInputs& job);
    void acceptSourcePhrase(Phrase&& phrase, const JobInputs& job);
    void showOutcome(int32_t code, std::string message); // needs stateMutex
    void runRestoreJob(JobInputs& job);
    void runGenerateJob(JobInputs& job);
    void runExportJob(JobInputs& job);
    void endRestore(const JobInputs& job);            // needs stateMutex
    void closeRestoreWhenSettled();                   // needs stateMutex
    bool resultOvertaken(const JobInputs& job) const; // needs stateMutex

    // Proposal publication (ProposalPublication.cpp); called with stateMutex held.
    void publishProposalSet(ProposalSet* set);
    void freeAllSets();
    // A set to build into: a spare one (its storage grown by earlier builds) when there is one.
    std::unique_ptr<ProposalSet> takeSpareSet();
    // Worker: builds into a spare set, holding stateMutex only to take the set.
    std::unique_ptr<ProposalSet> buildSetUnlocked(const Phrase& source, const GenerationSettings& settings);

    // Process loop (ProcessLoop.cpp); audio thread only. `run` is the list of these steps.
    struct Block; // what one block works with, from its prologue through its samples
    void reportHostUpdates(RealtimeHost& host);
    const ProposalSet* announceSetInUse();
    bool controlCapture(RealtimeHost& host); // starts, continues or ends a capture; true = capturing
    void dropRecordRequest();                // record back to 0, reported to the host
    // The steps that take a Block: inline, defined and used in ProcessLoop.cpp only, so that the
    // block's values never leave run's registers.
    inline Block startBlock(RealtimeHost& host);
    inline void renderStretch(Block& block, float** outputs, uint32_t start, uint32_t count,
                              RealtimeHost& host);
    inline void renderFrame(Block& block, uint32_t frame, uint32_t f, DeferredSynth& live,
                            DeferredSynth& previewOut, RealtimeHost& host);
    inline void takeMidiDue(Block& block, uint32_t frame, bool bypassed, DeferredSynth& live,
                            RealtimeHost& host);
    inline void advanceCapture(Block& block);
    inline void advancePreview(Block& block, DeferredSynth& previewOut);
    inline void followLevel(Block& block);
    inline void mixStretch(Block& block, float** outputs, uint32_t start, uint32_t count);
    inline void endBlock(const Block& block);

    // ---- Shared with the audio thread: atomics only --------------------------------------------
    // Parameter slots in index order, read by every thread. Written by the host's threads
    // (setParameterValue, loadProgram: the audio thread for automation, the main thread for the
    // editor and restores), by the audio thread (record, tempo at a capture, position, outpeak)
    // and by the worker (key, scale and tempo of an imported or captured phrase, restored values).
    std::array<std::atomic<float>, kParameterCount> paramValues;
    // Bit i: parameter i was changed by the processor itself. Set by the audio thread and the
    // worker; taken by the audio thread, which reports those values to the host.
    std::atomic<uint64_t> pendingHostUpdates{0};
    // Bits of pendingHostUpdates (key, scale, tempo, play, record) the host refused to take. Set
    // by the audio thread; cleared by a value from the host (setParameterValue) and taken by the
    // editor.
    std::atomic<uint64_t> missedHostUpdates{0};
    // `dirty`: set by every setting change (host threads), cleared by the worker with a new set.
    std::atomic<bool> settingsDirty{true};
    // `status` (StatusCode): written by setState (host threads) and by the worker.
    std::atomic<int32_t> status{kStatusNothingDone};
    // Moved by every change that makes a running job's result stale (host threads); the worker
    // compares it before it publishes.
    std::atomic<int32_t> revision{0};
    std::atomic<ProposalSet*> currentSet{nullptr};     // written by the worker under stateMutex
    std::atomic<const ProposalSet*> setInUse{nullptr}; // announced by the audio thread
    // -1 none; else rewind the preview. Set by setState ("start"), taken by the audio thread.
    std::atomic<float> rewindRequest{-1.0f};
    std::atomic<bool> shutdownRequested{false}; // set by the destructor, read by the worker
    // Passes of the worker's loop begun so far: written by the worker, read by tests that must
    // show that something did not happen.
    std::atomic<uint64_t> workerWakeUps{0};
    // Which host calls belong to a project being reopened (RestoreMachine.h). Moved by setState and
    // the worker under stateMutex; setParameterValue asks it lock-free whether a changed setting is
    // part of the restore, and then raises restoreRebuildRequested (any thread; taken by the worker,
    // which rebuilds the restored proposals with the setting).
    RestoreMachine restore;
    std::atomic<bool> restoreRebuildRequested{false};

    // The recording of the MIDI input and its hand-over to the worker (CaptureRecorder.h says which
    // thread calls what).
    CaptureRecorder capture;

    // ---- Guarded by stateMutex (state threads and the worker; never the audio thread) ----------
    mutable std::mutex stateMutex;
    std::condition_variable jobSignal;
    Phrase phrase;
    std::string sourcePath;
    std::string statusMessage;
    std::string exportPath;
    std::set<uint32_t> lockedIds;
    bool importRequested = false;
    bool generateRequested = false;
    bool exportRequested = false;
    bool restoreRequested = false;
    // The status a state found before it asked for work: shown again when the worker is idle while
    // the status still says working (an empty source, an import dropped as stale).
    int32_t statusAtRest = kStatusNothingDone;
    // A state was refused (status 6) after the request of any job still to end: that job's outcome
    // must not hide the refusal, or a project whose locks are damaged would reopen reading
    // "recovered". Cleared by the next request of a job of its own.
    bool refusalShown = false;
    bool jobRunning = false; // taken and not yet ended: the worker is not idle
    int32_t exportMode = 0;
    std::vector<ProposalSet*> retiredSets;
    // Replaced sets the audio thread can no longer reach, kept so that the next builds write into
    // memory that is already there instead of fresh pages (at most kMostSpareSets).
    std::vector<ProposalSet*> spareSets;
    uint64_t publishedSets = 0; // generation of the last published set
    JobObserver jobObserver;

    // ---- Audio thread only (ProcessLoop.cpp) -----------------------------------------------------
    GuideSynth liveSynth;                  // notes played on the MIDI input
    PreviewPlayer preview;                 // the previewed variant (PreviewPlayer.h)
    MixFrames mixFrames;                   // one stretch of a block, mixed once both synthesizers rendered it
    float outputGain = kInitialOutputGain; // smoothed linear gain (OutputGain.h)

    // ---- Worker thread only ----------------------------------------------------------------------
    ProposalScratch buildScratch;    // working memory of every build, kept between builds
    MidiImportScratch importScratch; // and of every import

#if defined(BRINMOOR_HOST_CALL_TRACE)
    // The host's calls with their times (HostCallTrace.h): recorded by every thread, lock-free;
    // written to its file by the destructor.
    HostCallTrace hostCallTrace;
#endif

    // ---- Worker thread: started last, so every member above is ready ---------------------------
    std::thread worker;
};

} // namespace brinmoor
