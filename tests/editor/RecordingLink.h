// SPDX-License-Identifier: ISC
#pragma once

// A stand-in for the framework and the processor: records what the editor sends and serves the
// texts a processor would build.

#include "EditorController.h"
#include "EditorLink.h"
#include "StateTexts.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brinmoor::test {

// Implements EditorLink by appending each call the editor makes to public vectors and counters,
// and by answering from public fields a test sets. Editor tests therefore need no framework,
// processor or file system. log keeps one line per gesture, value and state call, in the order
// sent, so order can be checked across kinds. forget clears the sent records between steps of a
// test, and the helpers below serve a view text and tick the editor until it has read it.
struct SentState {
    std::string key;
    std::string value;
    bool operator==(const SentState& o) const { return key == o.key && value == o.value; }
};

struct SentParameter {
    uint32_t index;
    float value;
    bool operator==(const SentParameter& o) const { return index == o.index && value == o.value; }
};

class RecordingLink : public EditorLink {
  public:
    void editParameter(uint32_t index, bool started) override {
        gestures.push_back({index, started});
        log.push_back((started ? "begin " : "end ") + std::to_string(index));
    }
    void setParameterValue(uint32_t index, float value) override {
        parameters.push_back({index, value});
        log.push_back("set " + std::to_string(index));
    }
    void setState(const char* key, const char* value) override {
        states.push_back({key, value});
        log.push_back(std::string("state ") + key);
    }
    bool openFileBrowser(FileDialogPurpose purpose) override {
        dialogs.push_back(purpose);
        // A test sets frameworkHasDialog to false to have this call report that no dialog opened.
        return frameworkHasDialog;
    }
    void repaint() override { ++repaints; }
    DialogProgramStart startDialogProgram(const DialogProgramRequest& request) override {
        programRequests.push_back(request);
        return programStart;
    }
    DialogOutcome pollDialogProgram(std::string& path) override {
        ++programPolls;
        // path is written only on Chosen and otherwise left as the caller passed it.
        if (programOutcome == DialogOutcome::Chosen) path = programAnswer;
        return programOutcome;
    }
    std::string musicFolder() override { return music; }
    bool makeFolders(const std::string& path) override {
        madeFolders.push_back(path);
        return foldersCanBeMade;
    }
    // Only names in takenNames count; the disk is never looked at.
    bool nameIsTaken(const std::string& path) override { return takenNames.count(path) != 0; }
    std::string sourcePath() override { return source; }
    bool hasProcessor() override { return processorPresent; }
    std::string infoText() override {
        ++infoReads;
        return info;
    }
    std::string viewText() override {
        ++viewReads;
        return view;
    }
    // Returns the pending bits and clears them, so each update is taken once.
    uint64_t takeMissedHostUpdates() override { return std::exchange(missedUpdates, 0); }
    // operator[] inserts 0 for an index never set, so unset values read as zero.
    float processorValue(uint32_t index) override { return processorValues[index]; }
    // Clears one bit. The index must be below 64, or the shift is undefined.
    void dropMissedHostUpdate(uint32_t index) override { missedUpdates &= ~(uint64_t{1} << index); }

    // Dialog programs, read counters and the fields a test sets are left as they are.
    void forget() {
        gestures.clear();
        parameters.clear();
        states.clear();
        dialogs.clear();
        log.clear();
        repaints = 0;
    }

    std::vector<std::pair<uint32_t, bool>> gestures;
    std::vector<SentParameter> parameters;
    std::vector<SentState> states;
    std::vector<FileDialogPurpose> dialogs;
    std::vector<std::string> log;
    int repaints = 0;

    // The framework's dialog, the dialog program and the file system as the test sets them.
    bool frameworkHasDialog = true;
    DialogProgramStart programStart = DialogProgramStart::NoProgram;
    DialogOutcome programOutcome = DialogOutcome::Running;
    std::string programAnswer;
    std::vector<DialogProgramRequest> programRequests;
    int programPolls = 0;
    std::string music = "/home/ana/Musica";
    bool foldersCanBeMade = true;
    std::vector<std::string> madeFolders;
    std::set<std::string> takenNames;
    std::string source;

    bool processorPresent = true;
    std::string info;
    std::string view;
    int infoReads = 0;
    int viewReads = 0;
    // One bit per parameter index.
    uint64_t missedUpdates = 0;
    std::map<uint32_t, float> processorValues;
};

// The processor's side of one moment: its phrase, locks and the selected variant, as texts.
inline void serveView(RecordingLink& link, const Phrase& source, const std::set<uint32_t>& locks = {},
                      const Phrase* variant = nullptr) {
    // The same text a processor would build with buildViewText.
    link.view = buildViewText(source, locks, variant);
}

// Idle ticks until the editor has polled once more.
inline void pollOnce(EditorController& editor) {
    for (int i = 0; i < 3; ++i)
        editor.idle();
}

// An editor showing the phrase, as after the processor imported it.
inline void showPhrase(EditorController& editor, RecordingLink& link, const Phrase& source,
                       const std::set<uint32_t>& locks = {}, const Phrase* variant = nullptr) {
    serveView(link, source, locks, variant);
    pollOnce(editor);
    // Clears what showing caused, so the test sees only what follows.
    link.forget();
}

} // namespace brinmoor::test
