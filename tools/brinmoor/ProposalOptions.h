// SPDX-License-Identifier: ISC
#pragma once

#include "CliOptions.h"
#include "ParameterIndex.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brinmoor::cli {

// The settings a proposal is built from, as `propose` and `render` take them: the same options,
// checked the same way, applied to whichever side builds the proposal.
struct ProposalChoices {
    std::vector<std::pair<ParameterIndex, double>> parameters; // in the order given below
    std::vector<uint32_t> locks;                               // note ids, without repeats
};

// Options that take a value, and the switch, that readProposalChoices understands.
extern const std::vector<std::string> kProposalOptions;
extern const std::vector<std::string> kProposalFlags;
// Their lines for a command's usage text.
std::string proposalUsage();

// Throws UsageError naming the option at fault.
ProposalChoices readProposalChoices(const ParsedArguments& parsed);

// Refuses lock ids beyond the imported phrase's notes (UsageError).
void checkLocks(const ProposalChoices& choices, std::size_t noteCount);

} // namespace brinmoor::cli
