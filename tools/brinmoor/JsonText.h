// SPDX-License-Identifier: ISC
#pragma once

#include <string>

namespace brinmoor::cli {

// A JSON string literal, quotes included.
std::string jsonString(const std::string& s);

// A number in general notation: full precision for machines by default, six digits for people.
std::string numberText(double v, int digits = 12);

} // namespace brinmoor::cli
