// SPDX-License-Identifier: ISC
#include "ParameterLabels.h"

#include "Limits.h"
#include "ParameterTable.h"

#include <cstddef>
#include <iterator>

namespace brinmoor {

namespace {

const char* const kKeyNames[] = {"Do",  "Do#", "Re",   "Re#", "Mi",  "Fa",
                                 "Fa#", "Sol", "Sol#", "La",  "La#", "Si"};
const char* const kScaleNames[] = {"Mayor", "Menor natural", "Dorica", "Pentatonica menor"};
const char* const kSoundNames[] = {"Piano guia", "Pluck", "Seno suave"};
const char* const kVariantCaptions[] = {"ORIGINAL", "1 / CERCANA", "2 / ALTERNATIVA", "3 / EXPLORAR"};
static_assert(std::size(kVariantCaptions) == kVariantCount);

// The test is written so that NaN, which every comparison rejects, lands on the first entry rather
// than reaching the cast (undefined for NaN).
template <std::size_t N> const char* entry(const char* const (&table)[N], float value) {
    if (!(value > 0.0f)) return table[0];
    if (value >= static_cast<float>(N - 1)) return table[N - 1];
    return table[static_cast<std::size_t>(value)];
}

} // namespace

const char* keyName(float value) {
    return entry(kKeyNames, value);
}
const char* scaleName(float value) {
    return entry(kScaleNames, value);
}
// The styles are the programs: one table serves both.
const char* styleName(float value) {
    return entry(kProgramNames, value);
}
const char* soundName(float value) {
    return entry(kSoundNames, value);
}
const char* variantCaption(float value) {
    return entry(kVariantCaptions, value);
}

} // namespace brinmoor
