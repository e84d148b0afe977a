// SPDX-License-Identifier: ISC
// Feeds arbitrary bytes to the note-list reader, as a host hands a saved `notes` state back and as
// the editor reads the sections of the view text. Refusals are fine; a crash, undefined behaviour
// or an accepted phrase outside the reader's limits is not. An accepted phrase, written again,
// must read back to the same text: what the processor saves it can restore.

#include "FuzzRequire.h"
#include "StateTexts.h"
#include "UserError.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace brinmoor;
using brinmoor::fuzz::require;

namespace {

bool withinLimits(const Phrase& p, std::size_t maxNotes) {
    if (!(p.tempo >= 30.0 && p.tempo <= 240.0) || p.notes.size() > maxNotes) return false;
    for (const Note& n : p.notes) {
        if (!std::isfinite(n.start) || !std::isfinite(n.length) || n.start < 0.0 || n.length <= 0.0 ||
            n.start + n.length > 512.0)
            return false;
        if (n.pitch < 0 || n.pitch > 127 || n.velocity < 1 || n.velocity > 127 || n.channel < 0 ||
            n.channel > 15 || n.id > 65535 || n.isChord > 1)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the reader's limit: a saved phrase, or a proposal of the view text.
    const std::size_t maxNotes = (data[0] & 1) != 0 ? kMaxVariantNotes : kMaxSourceNotes;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    Phrase phrase;
    try {
        phrase = parseNotesText(text, maxNotes);
    } catch (const UserError& e) {
        const std::string message = e.what();
        require(message == kStateTooLargeText || message == kBadStateHeaderText ||
                message == kBadStateNoteText);
        return 0;
    }
    require(withinLimits(phrase, maxNotes));
    require(phrase.notice.empty());

    const std::string written = formatNotesText(phrase);
    Phrase again;
    try {
        again = parseNotesText(written, maxNotes);
    } catch (const UserError&) {
        require(false); // the processor could not restore what it saves
    }
    require(again.notes.size() == phrase.notes.size());
    require(formatNotesText(again) == written);
    return 0;
}
