// SPDX-License-Identifier: ISC
#pragma once

#include <string>

// Paths stay in UTF-8 everywhere in the product; the Windows files (the file layer here, the
// editor's) convert them at each wide-character call.
namespace brinmoor {

// UTF-8 to UTF-16; false (and an empty result) for empty text or text that is not valid UTF-8.
bool widenUtf8(const std::string& utf8, std::wstring& wide);

// UTF-16 to UTF-8; empty for a null pointer or text that cannot be converted.
std::string utf8OfWide(const wchar_t* wide);

} // namespace brinmoor
