// SPDX-License-Identifier: ISC
// The WorkerThread: AssistantProcessor's member functions that run on its `worker` thread, one job
// at a time (capture conversion, import, restore, generate, export, in that order of preference).
// The class is AssistantProcessor (AssistantProcessor.h); a job copies its inputs under stateMutex,
// works without the lock, and publishes under it unless `revision` moved meanwhile.

#include "AssistantProcessor.h"

#include "AtomicFileWrite.h"
#include "CaptureConversion.h"
#include "ExportSelection.h"
#include "KeyDetection.h"
#include "Limits.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "SameFile.h"
#include "UserError.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace brinmoor {

namespace {

constexpr auto kWakeInterval = std::chrono::milliseconds(50);

constexpr const char* kKeySuggestedText = "Tonalidad sugerida: revisala. ";
constexpr const char* kProposalsReadyText = "Tres propuestas listas. Compara con Original. ";
constexpr const char* kRestoredText = "Proyecto recuperado. Revisa tonalidad y propuesta.";
constexpr const char* kExportedText = "MIDI exportado. Arrastralo a tu instrumento en el DAW.";
constexpr const char* kNothingToGenerateText = "Importa o graba notas antes de generar.";
constexpr const char* kKeepOriginalText = "Elige otro nombre para conservar el MIDI original.";

} // namespace

bool AssistantProcessor::hasRequest() const {
    return capture.hasReady() || importRequested || restoreRequested || restoreRebuildRequested.load() ||
           generateRequested || exportRequested;
}

// With stateMutex held: the restore machine's clock, read at every wake (at least every
// kWakeInterval). Settings that change after the settle time belong to the user.
void AssistantProcessor::closeRestoreWhenSettled() {
    BRINMOOR_TRACE_DO(const uint8_t before = restoreNow());
    restore.timePassed(std::chrono::steady_clock::now());
    BRINMOOR_TRACE_DO(if (restoreNow() != before)
                          hostCallTrace.record(TraceCall::SettleTimePassed, restoreNow()));
}

// With stateMutex held: something changed while the job ran. When another request waits, the job
// it starts decides the outcome; otherwise the result is still the newest there is.
bool AssistantProcessor::resultOvertaken(const JobInputs& job) const {
    return revision.load() != job.startRevision && hasRequest();
}

void AssistantProcessor::workerLoop() {
    for (;;) {
        workerWakeUps.fetch_add(1);
        JobInputs job;
        JobObserver observer;
        {
            std::unique_lock<std::mutex> lock(stateMutex);
            const auto deadline = std::chrono::steady_clock::now() + kWakeInterval;
            // The audio thread never notifies: a finished capture, or a setting that a restore
            // must take in, is seen by this timed wait.
            while (!shutdownRequested.load() && !hasRequest())
                if (jobSignal.wait_until(lock, deadline) == std::cv_status::timeout) break;
            closeRestoreWhenSettled();
            // Nothing waits and nothing runs: "working" would stay on the status line for good.
            if (!hasRequest() && status.load() == kStatusWorking) status.store(statusAtRest);
            if (shutdownRequested.load()) return;
            if (!takeJob(job)) continue;
            observer = jobObserver;
        }
        if (observer) observer(job.kind, false);
        runJob(job);
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            jobRunning = false;
        }
        if (observer) observer(job.kind, true);
    }
}

// With stateMutex held: clears the first request in priority order and copies its inputs.
bool AssistantProcessor::takeJob(JobInputs& job) {
    if (capture.takeReady()) {
        job.kind = JobKind::Capture;
        refusalShown = false; // a recording the user made since
    } else if (importRequested) {
        importRequested = false;
        job.kind = JobKind::Import;
        job.sourcePath = sourcePath;
    } else if (restoreRequested || restoreRebuildRequested.load()) {
        restoreRequested = false;
        restoreRebuildRequested.store(false);
        job.kind = JobKind::Restore;
        job.restoreCarriesNotes = restore.awaitsRestore();
    } else if (generateRequested) {
        generateRequested = false;
        job.kind = JobKind::Generate;
    } else if (exportRequested) {
        exportRequested = false;
        job.kind = JobKind::Export;
        job.exportPath = exportPath;
        job.exportMode = exportMode;
        job.sourcePath = sourcePath;
        job.variant = std::clamp(static_cast<int>(paramValues[kVariation].load()), 0, kLastVariant);
    } else {
        return false;
    }
    job.settings = currentSettings();
    // Only restore and generate build from the current phrase; a copy for the others would only
    // add a phrase's worth to the memory an import of a large file needs.
    if (job.kind == JobKind::Restore || job.kind == JobKind::Generate) job.phrase = phrase;
    job.startRevision = revision.load();
    jobRunning = true;
    return true;
}

void AssistantProcessor::runJob(JobInputs& job) {
    try {
        switch (job.kind) {
        case JobKind::Capture:
            runCaptureJob(job);
            break;
        case JobKind::Import:
            runImportJob(job);
            break;
        case JobKind::Restore:
            runRestoreJob(job);
            break;
        case JobKind::Generate:
            runGenerateJob(job);
            break;
        case JobKind::Export:
            runExportJob(job);
            break;
        }
    } catch (const std::exception& e) {
        // The phrase, locks, proposals and parameters stay as they were. Only a failed capture
        // frees the recorder: after any other job a capture may still wait to be converted, and
        // a new recording would overwrite its events.
        if (job.kind == JobKind::Capture) capture.release();
        std::lock_guard<std::mutex> lock(stateMutex);
        if (job.kind == JobKind::Restore) endRestore(job);
        statusMessage = e.what();
        status.store(kStatusFailed);
    }
}

void AssistantProcessor::runCaptureJob(JobInputs& job) {
    // The audio thread does not touch the recording until it is released.
    Phrase captured = capture.toPhrase();
    capture.release();
    acceptSourcePhrase(std::move(captured), job);
}

void AssistantProcessor::runImportJob(JobInputs& job) {
    acceptSourcePhrase(importMidiPhrase(job.sourcePath, importScratch), job);
}

// A new source phrase from an import or a capture replaces the current one unless something made
// it stale meanwhile. Phrase, key, scale, tempo and proposals change together under the lock.
void AssistantProcessor::acceptSourcePhrase(Phrase&& source, const JobInputs& job) {
    const DetectedKey detected = detectKey(source);
    std::lock_guard<std::mutex> lock(stateMutex);
    if (revision.load() != job.startRevision) return;

    GenerationSettings settings;
    for (std::size_t i = 0; i < settings.values.size(); ++i)
        settings.values[i] = paramValues[i].load();
    settings.values[kKey] = static_cast<float>(detected.tonic);
    settings.values[kScale] = static_cast<float>(detected.scale);
    settings.values[kTempo] = static_cast<float>(source.tempo);
    // Built before anything changes, so a failure leaves the processor as it was.
    std::unique_ptr<ProposalSet> set = takeSpareSet();
    buildProposalSet(*set, source, settings, buildScratch);
    std::string message = kKeySuggestedText + source.notice;

    for (int index : {static_cast<int>(kKey), static_cast<int>(kScale), static_cast<int>(kTempo)}) {
        const float value = settings.values[static_cast<std::size_t>(index)];
        if (paramValues[static_cast<std::size_t>(index)].exchange(value) != value)
            pendingHostUpdates.fetch_or(uint64_t{1} << index);
    }
    phrase = std::move(source);
    lockedIds.clear();
    settingsDirty.store(true);
    showOutcome(kStatusKeySuggested, std::move(message));
    publishProposalSet(set.release());
}

// With stateMutex held: a job's outcome on the status line, unless a state refused since the job
// was asked for is still shown there (the refusal is the newer news).
void AssistantProcessor::showOutcome(int32_t code, std::string message) {
    if (refusalShown) return;
    statusMessage = std::move(message);
    status.store(code);
}

void AssistantProcessor::runRestoreJob(JobInputs& job) {
    std::unique_ptr<ProposalSet> set;
    if (!job.phrase.notes.empty()) set = buildSetUnlocked(job.phrase, job.settings);
    std::lock_guard<std::mutex> lock(stateMutex);
    endRestore(job);
    if (resultOvertaken(job)) return; // a newer request rebuilds; the set is freed here, on the worker
    if (set == nullptr) {
        // A project saved without a phrase reopens as it was saved.
        showOutcome(kStatusNothingDone, std::string());
        return;
    }
    publishProposalSet(set.release());
    // Changed by the user meanwhile (with nothing left to rebuild): ready, but stale.
    clearDirtyUnlessChanged(job.startRevision);
    showOutcome(kStatusProposalsReady, kRestoredText);
}

// With stateMutex held; in the same locked step as the restore's outcome, so a `source` that
// follows a finished restore is imported as usual.
void AssistantProcessor::endRestore(const JobInputs& job) {
    // A newer restore request keeps the source guarded until that restore has ended too.
    restore.restoreJobEnded(job.restoreCarriesNotes, restoreRequested);
    BRINMOOR_TRACE(TraceCall::RestoreJobEnded, restoreNow(), nullptr,
                   job.restoreCarriesNotes && !restoreRequested ? 1u : 0u);
}

void AssistantProcessor::runGenerateJob(JobInputs& job) {
    if (job.phrase.notes.empty()) throw UserError(kNothingToGenerateText);
    auto set = buildSetUnlocked(job.phrase, job.settings);
    std::string message = kProposalsReadyText + job.phrase.notice;
    std::lock_guard<std::mutex> lock(stateMutex);
    if (resultOvertaken(job)) return;
    publishProposalSet(set.release());
    // Changed by the user meanwhile (with nothing left to run): ready, but stale.
    clearDirtyUnlessChanged(job.startRevision);
    showOutcome(kStatusProposalsReady, std::move(message));
}

void AssistantProcessor::runExportJob(JobInputs& job) {
    // Only this thread replaces currentSet, so the set stays valid without the lock.
    const Phrase& chosen = phraseToExport(currentSet.load(), job.variant, settingsDirty.load());
    if (isSameFile(job.exportPath, job.sourcePath)) throw UserError(kKeepOriginalText);
    writeFileAtomically(job.exportPath, exportFileBytes(chosen, paramValues[kTempo].load(), job.exportMode));
    std::lock_guard<std::mutex> lock(stateMutex);
    showOutcome(kStatusExported, kExportedText);
}

} // namespace brinmoor
