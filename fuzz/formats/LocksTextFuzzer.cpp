// SPDX-License-Identifier: ISC
// Feeds arbitrary bytes to the locks reader, as a host hands a saved `locks` state back. Refusals
// are fine; a crash, undefined behaviour or an accepted set outside the limits is not. An accepted
// set, written again, reads back to the same set.

#include "FuzzRequire.h"
#include "StateTexts.h"
#include "UserError.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using namespace brinmoor;
using brinmoor::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<uint32_t> ids;
    try {
        ids = parseLocksText(text);
    } catch (const UserError& e) {
        require(std::string(e.what()) == kBadLocksText);
        return 0;
    }
    require(ids.size() <= kMaxLockCount);
    require(ids.empty() || *ids.rbegin() <= kMaxLockId);

    const std::string written = formatLocksText(ids);
    std::set<uint32_t> again;
    try {
        again = parseLocksText(written);
    } catch (const UserError&) {
        require(false);
    }
    require(again == ids);
    return 0;
}
