// SPDX-License-Identifier: ISC
#pragma once

// The texts in which phrases, locks and the processor's status travel between processor, editor
// and the host's project. Writers are locale-independent and exact; readers use classic-locale
// stream extraction, so a field reads exactly as `stream >> value` would.

#include "Phrase.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace brinmoor {

constexpr std::size_t kMaxStateTextBytes = 2000000;
// A proposal may hold every source note plus the chord notes, so the view's variant section
// accepts more notes than a saved phrase does.
constexpr std::size_t kMaxVariantNotes = kMaxSourceNotes + kMaxChordNotes;
constexpr uint32_t kMaxLockId = 8191;
constexpr std::size_t kMaxLockCount = 8192;

constexpr const char* kStateTooLargeText = "Estado demasiado grande.";
constexpr const char* kBadStateHeaderText = "Estado MIDI no valido.";
constexpr const char* kBadStateNoteText = "Nota de estado no valida.";
constexpr const char* kBadLocksText = "Bloqueos no validos.";
constexpr const char* kUnreadableViewText = "No se pudo leer la vista de notas.";

// Note-list text: header line (tempo, meter, count), then one line per note in phrase order.
std::string formatNotesText(const Phrase& phrase);
void appendNotesText(std::string& out, const Phrase& phrase);
// Throws UserError with one of the texts above. The notice of the result is empty.
Phrase parseNotesText(std::string_view text, std::size_t maxNotes = kMaxSourceNotes);

// Locks text: ids ascending, each followed by one space.
std::string formatLocksText(const std::set<uint32_t>& ids);
// Reads ids up to the end or the first token that is not an unsigned number. Throws UserError
// (kBadLocksText) for an id above kMaxLockId.
std::set<uint32_t> parseLocksText(std::string_view text);

// The ten fields of the info text.
struct InfoFields {
    int32_t status = 0;
    int32_t dirty = 0;
    uint64_t noteCount = 0;
    float position = 0.0f;
    float key = 0.0f;
    float scale = 0.0f;
    float tempo = 0.0f;
    float record = 0.0f;
    float play = 0.0f;
    std::string message;
};

std::string buildInfoText(const InfoFields& fields);

// What parseInfoText could read: fields 1..fieldsRead hold values; the rest keep their defaults.
// With all nine numbers read, message runs from right after field 9 (its separating space
// included) to the first line feed or the end.
struct InfoReading {
    InfoFields fields;
    int fieldsRead = 0;
};
InfoReading parseInfoText(std::string_view text);

// View text: the source's note-list text, "LOCKS ", the count and the ids, "\nVIEW\n", and the
// variant's note-list text when a proposal set exists.
std::string buildViewText(const Phrase& source, const std::set<uint32_t>& lockedIds, const Phrase* variant);

// The editor's three copies that a view text updates.
struct ViewCopies {
    Phrase sourceView;
    std::set<uint32_t> lockedNoteIds;
    Phrase resultView;
};

enum class ViewReadResult {
    Ignored, // too short or a marker missing: nothing changed
    Read,    // every section applied
    Failed,  // a notes section did not parse: the sections before it are applied
};
ViewReadResult parseViewText(std::string_view text, ViewCopies& copies);

} // namespace brinmoor
