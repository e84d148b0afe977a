// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>

namespace brinmoor {

// Value of the `status` output parameter.
enum StatusCode : int32_t {
    kStatusNothingDone = 0,
    kStatusKeySuggested = 1,
    kStatusWorking = 2,
    kStatusProposalsReady = 3,
    kStatusExporting = 4,
    kStatusExported = 5,
    kStatusFailed = 6,
};

} // namespace brinmoor
