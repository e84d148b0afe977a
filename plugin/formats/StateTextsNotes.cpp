// SPDX-License-Identifier: ISC
#include "StateTexts.h"

#include "Limits.h"
#include "StateTextsNumbers.h"
#include "UserError.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace brinmoor {

using namespace statetext;

namespace {

// Upper bounds for one line, so the text is written in place without growing on the way.
constexpr std::size_t kMaxHeaderChars = kMaxDoubleChars + 3 * kMaxIntegerChars + 4;
constexpr std::size_t kMaxNoteChars = 2 * kMaxDoubleChars + 5 * kMaxIntegerChars + 7;

bool isValidDenominator(int32_t d) {
    return d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32;
}

// Significant digits of a number token (leading zeros, the point and the exponent not counted).
int significantDigits(std::string_view token) {
    int digits = 0;
    for (char c : token) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9')
            ++digits;
        else if (c == '0' && digits > 0)
            ++digits;
    }
    return digits;
}

// The writer keeps 12 significant digits. A double read with more is held as the writer would
// write it, so a restored phrase is the phrase its text gives back once saved again: a note ending
// at 512 beats only at the 13th digit would otherwise be accepted and then saved as a text that no
// longer reads, and proposals would change after a project is reopened.
bool readAsWritten(TextReader& in, std::string_view text, double& value) {
    const std::size_t before = in.consumed();
    if (!in.read(value)) return false;
    if (std::isfinite(value) && significantDigits(text.substr(before, in.consumed() - before)) > 12) {
        char digits[kMaxDoubleChars];
        const char* end = writeDouble12(digits, value);
        std::from_chars(digits, end, value);
    }
    return true;
}

} // namespace

void appendNotesText(std::string& out, const Phrase& phrase) {
    // Lines are written into a per-thread scratch buffer sized for the worst case and appended
    // once: the text itself is never over-allocated or zero-filled, and the scratch stays warm
    // between the editor's polls.
    thread_local std::vector<char> scratch;
    const std::size_t worst = kMaxHeaderChars + phrase.notes.size() * kMaxNoteChars;
    if (scratch.size() < worst) scratch.resize(worst);
    char* const begin = scratch.data();
    char* p = begin;
    p = writeDouble12(p, phrase.tempo);
    *p++ = ' ';
    p = writeInteger(p, phrase.meterNumerator);
    *p++ = ' ';
    p = writeInteger(p, phrase.meterDenominator);
    *p++ = ' ';
    p = writeInteger(p, static_cast<uint64_t>(phrase.notes.size()));
    *p++ = '\n';
    for (const Note& n : phrase.notes) {
        p = writeDouble12(p, n.start);
        *p++ = ' ';
        p = writeDouble12(p, n.length);
        *p++ = ' ';
        p = writeInteger(p, n.pitch);
        *p++ = ' ';
        p = writeInteger(p, n.velocity);
        *p++ = ' ';
        p = writeInteger(p, n.channel);
        *p++ = ' ';
        p = writeInteger(p, n.id);
        *p++ = ' ';
        p = writeInteger(p, n.isChord);
        *p++ = '\n';
    }
    out.append(begin, static_cast<std::size_t>(p - begin));
}

std::string formatNotesText(const Phrase& phrase) {
    std::string out;
    appendNotesText(out, phrase);
    return out;
}

Phrase parseNotesText(std::string_view text, std::size_t maxNotes) {
    if (text.size() > kMaxStateTextBytes) throw UserError(kStateTooLargeText);
    Phrase phrase;
    TextReader in(text);
    uint64_t count = 0;
    const bool headerRead = readAsWritten(in, text, phrase.tempo) && in.read(phrase.meterNumerator) &&
                            in.read(phrase.meterDenominator) && in.read(count);
    if (!headerRead || !std::isfinite(phrase.tempo) || phrase.tempo < kMinTempo || phrase.tempo > kMaxTempo ||
        count > maxNotes || phrase.meterNumerator < 1 || phrase.meterNumerator > 32 ||
        !isValidDenominator(phrase.meterDenominator))
        throw UserError(kBadStateHeaderText);
    phrase.notes.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        Note n;
        uint32_t isChord = 0;
        const bool noteRead = readAsWritten(in, text, n.start) && readAsWritten(in, text, n.length) &&
                              in.read(n.pitch) && in.read(n.velocity) && in.read(n.channel) &&
                              in.read(n.id) && in.read(isChord);
        if (!noteRead || !std::isfinite(n.start) || !std::isfinite(n.length) || n.start < 0.0 ||
            n.length <= 0.0 || n.start + n.length > kMaxSavedBeats || n.pitch < 0 || n.pitch > 127 ||
            n.velocity < 1 || n.velocity > 127 || n.channel < 0 || n.channel > 15 || n.id > 65535 ||
            isChord > 1)
            throw UserError(kBadStateNoteText);
        n.isChord = static_cast<int32_t>(isChord);
        phrase.notes.push_back(n);
    }
    return phrase;
}

std::string formatLocksText(const std::set<uint32_t>& ids) {
    std::string out(ids.size() * (kMaxIntegerChars + 1), '\0');
    char* p = out.data();
    for (uint32_t id : ids) {
        p = writeInteger(p, id);
        *p++ = ' ';
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out;
}

std::set<uint32_t> parseLocksText(std::string_view text) {
    std::set<uint32_t> ids;
    TextReader in(text);
    uint32_t id = 0;
    while (in.read(id)) {
        if (id > kMaxLockId || (ids.size() >= kMaxLockCount && ids.count(id) == 0))
            throw UserError(kBadLocksText);
        ids.insert(id);
    }
    return ids;
}

} // namespace brinmoor
