// SPDX-License-Identifier: ISC
#include "DragFileNames.h"

#include "ExportNames.h"

#include <cctype>
#include <cstring>

namespace brinmoor {

namespace {

// Bytes the source file's name may keep in a dragged file's stem, cut between whole characters by
// portableFileStem.
constexpr std::size_t kSourceNameBytes = 40;
constexpr const char* kDraggedFolderTail = "/Brinmoor Assistant/Dragged MIDI";

// The length of the UTF-8 character starting at text[at]; 0 when the bytes there are not one.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // The lead byte fixes the length; 0xC0, 0xC1, 0xF5 and above, and a lone continuation byte
    // (0x80 to 0xBF) start no character and leave the length 0.
    if (lead < 0x80)
        length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A sequence running past the end counts as invalid: a lone 0xE2 as the last byte gives 0.
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

// Only single-byte characters reach this test, so multi-byte characters are never replaced.
bool refusedByWindows(unsigned char c) {
    return c < 0x20 || c == 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr;
}

bool isDeviceName(const std::string& stem) {
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    // The part before the first dot, with trailing blanks dropped and in upper case, is compared,
    // so "nul.txt" and "Com3 " both match.
    std::string base = stem.substr(0, stem.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const char* device : kDevices)
        if (base == device) return true;
    // COM and LPT match only with one digit from 1 to 9: "COM1" matches, "COM0" and "COM10" do
    // not.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

void trimDotsAndBlanks(std::string& text) {
    const std::size_t first = text.find_first_not_of(". ");
    // A name made only of dots and blanks, such as "..", becomes empty.
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(". ") - first + 1);
}

} // namespace

std::string portableFileStem(const std::string& name, std::size_t maxBytes) {
    std::string clean;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = utf8Length(name, at);
        // An invalid byte becomes one "_" and the walk steps a single byte, so "a\xFFb" gives
        // "a_b".
        if (length == 0 || (length == 1 && refusedByWindows(static_cast<unsigned char>(name[at])))) {
            clean += '_';
            at += length == 0 ? 1 : length;
            continue;
        }
        clean.append(name, at, length);
        at += length;
    }
    // Trimming before the length check keeps leading dots from using up the byte budget.
    trimDotsAndBlanks(clean);
    if (clean.size() > maxBytes) {
        std::size_t cut = maxBytes;
        // Steps back over continuation bytes so the cut lands on a lead byte: for "abé" and
        // maxBytes 3, clean[3] is the second byte of "é", cut becomes 2 and "ab" remains.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
            --cut;
        clean.erase(cut);
        // The cut may leave a trailing dot or blank.
        trimDotsAndBlanks(clean);
    }
    // "CON" becomes "_CON"; an empty stem stays empty, as it is no device name.
    if (isDeviceName(clean)) clean.insert(0, "_");
    return clean;
}

std::string dragFileStem(const std::string& sourcePath, float variation, int32_t exportMode) {
    std::string name = fileNameOf(sourcePath);
    // The extension is dropped before cleaning so it does not count toward the 40 bytes; ".mid" is
    // added back below only when a stem is left.
    if (hasMidiExtension(name)) name.erase(name.rfind('.'));
    const std::string stem = portableFileStem(name, kSourceNameBytes);
    return defaultExportStem(stem.empty() ? std::string() : stem + ".mid", variation, exportMode);
}

std::string draggedMidiFolderOf(const char* xdgDataHome, const char* home) {
    const bool dataHomeSet = xdgDataHome != nullptr && xdgDataHome[0] == '/';
    // XDG_DATA_HOME counts only when absolute; otherwise HOME must be absolute.
    if (!dataHomeSet && (home == nullptr || home[0] != '/')) return std::string();
    std::string base(dataHomeSet ? xdgDataHome : home);
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // A root base becomes empty so the join adds no double slash: HOME "/" gives
    // "/.local/share/Brinmoor Assistant/Dragged MIDI".
    if (base == "/") base.clear();
    return base + (dataHomeSet ? "" : "/.local/share") + kDraggedFolderTail;
}

std::string fileUriOf(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // ASCII tests of our own: the host's locale may count other bytes as letters.
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

} // namespace brinmoor
