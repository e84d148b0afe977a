// SPDX-License-Identifier: ISC
// AssistantProcessor's hand-over of proposal sets from the worker to the audio thread: publish
// through currentSet, retire the old set, free retired sets the audio thread no longer reads.

#include "AssistantProcessor.h"

namespace brinmoor {

namespace {

// A set being read, one being built and one more to spare cover a worker that publishes while
// the audio thread reads; more would only hold memory.
constexpr std::size_t kMostSpareSets = 2;

} // namespace

// Called by the worker with stateMutex held. The audio thread reads a set without any lock: it
// stores the pointer it loaded into setInUse and loads currentSet again, retrying until both
// agree. Every operation here and there is sequentially consistent, so once this function has
// read setInUse, a set the audio thread could still be reading is either that announced set or
// the new current one; every other retired set is out of its reach for good (it could only read
// one again after finding it in currentSet) and goes to the spares, to be built over later.
void AssistantProcessor::publishProposalSet(ProposalSet* set) {
    retiredSets.reserve(retiredSets.size() + 1); // cannot fail after the exchange
    spareSets.reserve(kMostSpareSets);
    // Written before the set is published and never after, so the audio thread reads it freely.
    if (set != nullptr) set->generation = ++publishedSets;
    ProposalSet* previous = currentSet.exchange(set);
    if (previous != nullptr) retiredSets.push_back(previous);
    const ProposalSet* inUse = setInUse.load();
    for (auto it = retiredSets.begin(); it != retiredSets.end();) {
        if (*it == inUse) {
            ++it;
        } else {
            if (spareSets.size() < kMostSpareSets)
                spareSets.push_back(*it);
            else
                delete *it;
            it = retiredSets.erase(it);
        }
    }
}

// With stateMutex held.
std::unique_ptr<ProposalSet> AssistantProcessor::takeSpareSet() {
    if (spareSets.empty()) return std::make_unique<ProposalSet>();
    std::unique_ptr<ProposalSet> set(spareSets.back());
    spareSets.pop_back();
    return set;
}

// Worker thread. The set taken is reachable by no other thread, so it is built without the lock.
std::unique_ptr<ProposalSet> AssistantProcessor::buildSetUnlocked(const Phrase& source,
                                                                  const GenerationSettings& settings) {
    std::unique_ptr<ProposalSet> set;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        set = takeSpareSet();
    }
    buildProposalSet(*set, source, settings, buildScratch);
    return set;
}

void AssistantProcessor::freeAllSets() {
    delete currentSet.exchange(nullptr);
    for (ProposalSet* set : retiredSets)
        delete set;
    retiredSets.clear();
    for (ProposalSet* set : spareSets)
        delete set;
    spareSets.clear();
}

} // namespace brinmoor
