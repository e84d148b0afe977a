#include "AssistantProcessor.h"

namespace brinmoor {

// Called by the worker with stateMutex held. The audio thread reads a set without any lock: it
// stores the pointer it loaded into setInUse and loads currentSet again, retrying until both
// agree. Every operation here and there is sequentially consistent, so once this function has
// read setInUse, a set the audio thread could still be reading is either that announced set or
// the new current one; every other retired set can go.
void AssistantProcessor::publishProposalSet(ProposalSet* set) {
    retiredSets.reserve(retiredSets.size() + 1); // cannot fail after the exchange
    // Written before the set is published and never after, so the audio thread reads it freely.
    if (set != nullptr) set->generation = ++publishedSets;
    ProposalSet* previous = currentSet.exchange(set);
    if (previous != nullptr) retiredSets.push_back(previous);
    const ProposalSet* inUse = setInUse.load();
    for (auto it = retiredSets.begin(); it != retiredSets.end();) {
        if (*it == inUse) {
            ++it;
        } else {
            delete *it;
            it = retiredSets.erase(it);
        }
    }
}

void AssistantProcessor::freeAllSets() {
    delete currentSet.exchange(nullptr);
    for (ProposalSet* set : retiredSets)
        delete set;
    retiredSets.clear();
}

} // namespace brinmoor
