// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>
#include <string>

namespace brinmoor {

// The name part of a file name made fit for Windows and Linux alike: no characters either refuses
// or reads specially (control characters, <>:"/\|?*, invalid UTF-8 become "_"), no leading or
// trailing dots and blanks, no device name (CON, NUL, COM1 ...) before the first dot, and at most
// `maxBytes` bytes, cut between whole characters. Empty when nothing is left.
std::string portableFileStem(const std::string& name, std::size_t maxBytes);

// The name (without folder and ".mid") of the file a drag hands over: the source's name, the
// variant and what the mode holds, as an export saved without a dialog is named
// ("tema-cercana-melodia"), made portable and short.
std::string dragFileStem(const std::string& sourcePath, float variation, int32_t exportMode);

// The folder dragged files live in, on a POSIX system: $XDG_DATA_HOME (when it is an absolute
// path) or HOME/.local/share, then "Brinmoor Assistant/Dragged MIDI". Empty when neither is known.
std::string draggedMidiFolderOf(const char* xdgDataHome, const char* home);

// A file:// URI for an absolute UTF-8 path: every byte but the unreserved characters and "/" is
// percent-encoded, so blanks, "#", "%" and non-ASCII names survive any reader.
std::string fileUriOf(const std::string& path);

} // namespace brinmoor
