// SPDX-License-Identifier: ISC
#include "Phrase.h"

#include <algorithm>

namespace brinmoor {

double Phrase::end() const {
    // Starting at zero makes an empty phrase, or one whose notes all end before beat 0, give 0.
    double e = 0.0;
    for (const Note& n : notes)
        e = std::max(e, n.end());
    return e;
}

bool operator==(const Phrase& a, const Phrase& b) {
    // Differing notices alone make two phrases unequal.
    return a.notes == b.notes && a.tempo == b.tempo && a.meterNumerator == b.meterNumerator &&
           a.meterDenominator == b.meterDenominator && a.notice == b.notice;
}

} // namespace brinmoor
