// SPDX-License-Identifier: ISC
// AssistantProcessor's host-facing side: construction, parameters, programs and states (the host's
// threads). The audio thread's side is in ProcessLoop.cpp, the worker's in WorkerThread.cpp.

#include "AssistantProcessor.h"

#include "ExportSelection.h"
#include "Limits.h"
#include "ParameterTable.h"
#include "StaleMark.h"
#include "StateTexts.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace brinmoor {

namespace {

constexpr uint64_t bitOf(int index) {
    return uint64_t{1} << index;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The number after "lock:", read like std::stoull (blanks and a sign allowed, at least one digit);
// a value beyond 32 bits is an error like any other conversion failure.
uint32_t lockNumber(const std::string& digits) {
    const unsigned long long n = std::stoull(digits);
    if (n > 0xFFFFFFFFull) throw std::out_of_range("stoull");
    return static_cast<uint32_t>(n);
}

} // namespace

AssistantProcessor::AssistantProcessor() {
    for (int i = 0; i < kParameterCount; ++i)
        paramValues[static_cast<std::size_t>(i)].store(kParameters[i].defaultValue);
    worker = std::thread(&AssistantProcessor::workerLoop, this);
}

AssistantProcessor::~AssistantProcessor() {
    {
        // Under the lock, so the worker cannot miss the flag between its check and its wait.
        std::lock_guard<std::mutex> lock(stateMutex);
        shutdownRequested.store(true);
    }
    jobSignal.notify_all();
    worker.join();
    std::lock_guard<std::mutex> lock(stateMutex);
    freeAllSets();
    BRINMOOR_TRACE_DO(hostCallTrace.writeFile());
}

// ---- Parameters -----------------------------------------------------------------------------------

float AssistantProcessor::getParameterValue(uint32_t index) const {
    if (index == kStatus) return static_cast<float>(status.load());
    if (index == kDirty) return settingsDirty.load() ? 1.0f : 0.0f;
    if (index < kParameterCount) return paramValues[index].load();
    return 0.0f;
}

void AssistantProcessor::setParameterValue(uint32_t index, float value) {
    if (index >= static_cast<uint32_t>(kInputParameterCount) ||
        !conformInputValue(static_cast<int>(index), value))
        return;
    // The host's value now stands, whatever the processor set before that the host missed.
    dropMissedHostUpdate(index);
    const bool changed = paramValues[index].exchange(value) != value;
    BRINMOOR_TRACE(TraceCall::Parameter, restoreNow(), nullptr, index, value, changed);
    if (index < static_cast<uint32_t>(kGenerationParameterCount)) {
        if (changed) {
            markChanged();
            stopPreview();
            // A saved setting arriving with a project restore: the restored proposals are built
            // again with it, instead of being dropped or left stale. Working first, then the
            // request, so the worker's final status is never overwritten.
            if (restore.takesSettings()) {
                status.store(kStatusWorking);
                restoreRebuildRequested.store(true);
            }
        }
    } else if (index == kVariation) {
        if (changed) stopPreview();
    } else if (index == kRecord && value > 0.5f) {
        stopPreview();
    }
}

void AssistantProcessor::dropMissedHostUpdate(uint32_t index) {
    if (index < static_cast<uint32_t>(kParameterCount)) missedHostUpdates.fetch_and(~(uint64_t{1} << index));
}

void AssistantProcessor::loadProgram(uint32_t index) {
    if (index < static_cast<uint32_t>(kProgramCount)) setParameterValue(kStyle, static_cast<float>(index));
}

void AssistantProcessor::stopPreview() {
    if (paramValues[kPlay].exchange(0.0f) != 0.0f) // -0 counts as stopped too
        pendingHostUpdates.fetch_or(bitOf(kPlay));
}

void AssistantProcessor::markChanged() {
    markSettingsStale(revision, settingsDirty);
}

void AssistantProcessor::clearDirtyUnlessChanged(int32_t startRevision) {
    clearStaleUnlessChanged(revision, settingsDirty, startRevision);
}

GenerationSettings AssistantProcessor::currentSettings() const {
    GenerationSettings s;
    for (std::size_t i = 0; i < s.values.size(); ++i)
        s.values[i] = paramValues[i].load();
    s.lockedIds = lockedIds;
    return s;
}

// ---- States -----------------------------------------------------------------------------------------

std::string AssistantProcessor::getState(const std::string& key) const {
    if (key == "info") return infoText();
    if (key == "view") return viewText();
    std::lock_guard<std::mutex> lock(stateMutex);
    if (key == "source") return sourcePath;
    if (key == "notes") return formatNotesText(phrase);
    if (key == "locks") return formatLocksText(lockedIds);
    return std::string();
}

void AssistantProcessor::setState(const std::string& key, const char* value) {
    if (value == nullptr) return;
    const std::string text(value);
    std::lock_guard<std::mutex> lock(stateMutex);
    BRINMOOR_TRACE_DO(const uint8_t before = restoreNow());
    takeState(key, text);
    BRINMOOR_TRACE(TraceCall::State, restoreNow(), key.c_str(), static_cast<uint32_t>(text.size()), before);
}

void AssistantProcessor::takeState(const std::string& key, const std::string& text) {
    // Every state moves the restore machine; a `notes` state that replaces the phrase moves it
    // once more below, as the start of a restore.
    bool sourceOfTheRestore = false;
    if (key == "source")
        sourceOfTheRestore = restore.sourceState();
    else if (key == "notes" || key == "locks")
        restore.locksState();
    else
        restore.otherState();
    const int32_t previous = status.load();
    if (previous != kStatusWorking && previous != kStatusExporting) statusAtRest = previous;
    try {
        if (key == "source") {
            sourcePath = text;
            // The path of a project being reopened is only remembered: importing it would
            // replace the saved notes and clear the locks.
            if (!sourceOfTheRestore) {
                importRequested = !text.empty();
                refusalShown = refusalShown && !importRequested;
                status.store(kStatusWorking);
                markChanged();
                stopPreview();
            }
        } else if (key == "notes") {
            if (!text.empty()) {
                Phrase restored = parseNotesText(text);
                phrase = std::move(restored);
                importRequested = false;
                restoreRequested = true;
                refusalShown = false;
                status.store(kStatusWorking);
                markChanged();
                restore.notesTaken(std::chrono::steady_clock::now());
            }
        } else if (key == "locks") {
            std::set<uint32_t> ids = parseLocksText(text);
            lockedIds = std::move(ids);
            restoreRequested = true;
            refusalShown = false;
            markChanged();
        } else if (key == "generate") {
            generateRequested = true;
            refusalShown = false;
            status.store(kStatusWorking);
            stopPreview();
        } else if (key == "export") {
            if (text.size() < 3 || text[1] != '|' || text[0] < '0' || text[0] > '2')
                return; // not a command: the worker is not woken
            exportPath = text.substr(2);
            exportMode = text[0] - '0';
            exportRequested = true;
            refusalShown = false;
            status.store(kStatusExporting);
        } else if (key == "action") {
            applyAction(text);
        }
    } catch (const std::exception& e) {
        statusMessage = e.what();
        status.store(kStatusFailed);
        refusalShown = true;
        return;
    }
    jobSignal.notify_one();
}

void AssistantProcessor::applyAction(const std::string& action) {
    if (action == "start") {
        rewindRequest.store(0.0f);
        stopPreview();
    } else if (action == "unlock") {
        lockedIds.clear();
        markChanged();
        stopPreview();
    } else if (startsWith(action, "lock:")) {
        const uint32_t n = lockNumber(action.substr(5));
        if (n < phrase.notes.size()) {
            if (lockedIds.erase(n) == 0) lockedIds.insert(n);
            markChanged();
            stopPreview();
        }
    } else if (action == "lockall") {
        for (const Note& note : phrase.notes)
            lockedIds.insert(note.id);
        markChanged();
        stopPreview();
    }
}

// ---- Texts ------------------------------------------------------------------------------------------

std::string AssistantProcessor::infoText() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    InfoFields f;
    f.status = status.load();
    f.dirty = settingsDirty.load() ? 1 : 0;
    f.noteCount = phrase.notes.size();
    f.position = paramValues[kPosition].load();
    f.key = paramValues[kKey].load();
    f.scale = paramValues[kScale].load();
    f.tempo = paramValues[kTempo].load();
    f.record = paramValues[kRecord].load();
    f.play = paramValues[kPlay].load();
    f.message = statusMessage;
    return buildInfoText(f);
}

std::string AssistantProcessor::viewText() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    // The worker publishes and frees sets only under this lock, so the set stays valid here.
    const ProposalSet* set = currentSet.load();
    const Phrase* variant = nullptr;
    if (set != nullptr) {
        const int index = static_cast<int>(paramValues[kVariation].load());
        variant = &set->phrases[static_cast<std::size_t>(std::clamp(index, 0, kLastVariant))];
    }
    return buildViewText(phrase, lockedIds, variant);
}

std::vector<uint8_t> AssistantProcessor::exportBytes(int variant, int mode) const {
    Phrase chosen;
    {
        // The worker frees sets only under this lock: the phrase is copied while it holds.
        std::lock_guard<std::mutex> lock(stateMutex);
        chosen = phraseToExport(currentSet.load(), variant, settingsDirty.load());
    }
    return exportFileBytes(std::move(chosen), paramValues[kTempo].load(), mode);
}

void AssistantProcessor::setJobObserver(JobObserver observer) {
    std::lock_guard<std::mutex> lock(stateMutex);
    jobObserver = std::move(observer);
}

} // namespace brinmoor
