// SPDX-License-Identifier: ISC
#include "StateTexts.h"

#include "StateTextsNumbers.h"
#include "UserError.h"

namespace brinmoor {

using namespace statetext;

namespace {
constexpr std::string_view kLocksMarker = "LOCKS ";
constexpr std::string_view kViewMarker = "\nVIEW\n";
} // namespace

// Writes the source notes, then "LOCKS " with the lock count, a space and the lock list, then
// "\nVIEW\n", then the variant's notes; a null variant leaves the text ending at the view marker,
// which parseViewText reads back as an empty Phrase.
std::string buildViewText(const Phrase& source, const std::set<uint32_t>& lockedIds, const Phrase* variant) {
    // Typical lines are about 30 bytes; reserving avoids regrowing a text of several hundred KB.
    const std::size_t notes = source.notes.size() + (variant != nullptr ? variant->notes.size() : 0);
    std::string out;
    // The estimate is 64 bytes plus 40 per note and 6 per lock: 1000 notes and 10 locks reserve 64
    // + 40000 + 60 = 40124 bytes.
    out.reserve(64 + notes * 40 + lockedIds.size() * 6);
    appendNotesText(out, source);
    out.append(kLocksMarker);
    char count[kMaxIntegerChars];
    // The count goes before the ids so the reader knows how many ids to take; writeInteger returns
    // the end of the digits it wrote.
    char* end = writeInteger(count, static_cast<uint64_t>(lockedIds.size()));
    out.append(count, static_cast<std::size_t>(end - count));
    out.push_back(' ');
    out.append(formatLocksText(lockedIds));
    out.append(kViewMarker);
    if (variant != nullptr) appendNotesText(out, *variant);
    return out;
}

// Ignored leaves copies untouched, but Failed can leave sourceView and lockedNoteIds already
// replaced when only the variant section fails.
ViewReadResult parseViewText(std::string_view text, ViewCopies& copies) {
    // Any text shorter than the six-byte view marker cannot contain it.
    if (text.size() < 6) return ViewReadResult::Ignored;
    const std::size_t locksAt = text.find(kLocksMarker);
    const std::size_t viewAt = text.find(kViewMarker);
    if (locksAt == std::string_view::npos || viewAt == std::string_view::npos) return ViewReadResult::Ignored;

    try {
        copies.sourceView = parseNotesText(text.substr(0, locksAt));
    } catch (const UserError&) {
        return ViewReadResult::Failed;
    }

    copies.lockedNoteIds.clear();
    const std::size_t locksBegin = locksAt + kLocksMarker.size();
    // The view marker may come first in a malformed text; then the lock section is empty.
    const std::string_view lockSection =
        viewAt > locksBegin ? text.substr(locksBegin, viewAt - locksBegin) : std::string_view();
    TextReader locks(lockSection);
    uint32_t count = 0;
    // A count above kMaxLockCount drops the whole lock list; reading stops at the first id that
    // cannot be read, keeping those before it, and duplicate ids collapse in the set.
    if (locks.read(count) && count <= kMaxLockCount) {
        uint32_t id = 0;
        for (uint32_t i = 0; i < count && locks.read(id); ++i)
            copies.lockedNoteIds.insert(id);
    }

    const std::string_view variant = text.substr(viewAt + kViewMarker.size());
    // An empty tail is what buildViewText writes for a null variant.
    if (variant.empty()) {
        copies.resultView = Phrase();
        return ViewReadResult::Read;
    }
    try {
        // Only the variant is capped at kMaxVariantNotes notes; the source section has no cap
        // here.
        copies.resultView = parseNotesText(variant, kMaxVariantNotes);
    } catch (const UserError&) {
        return ViewReadResult::Failed;
    }
    return ViewReadResult::Read;
}

} // namespace brinmoor
