// SPDX-License-Identifier: ISC
#pragma once

// Helpers that let tests read as music: phrases written as note tables.

#include "Phrase.h"

#include <cstdint>
#include <initializer_list>

namespace brinmoor::test {

// One row of a note table: start and length in beats, pitch, velocity, channel index.
struct NoteRow {
    double start;
    double length;
    int32_t pitch;
    int32_t velocity = 100;
    int32_t channel = 0;
};

inline Note noteOf(const NoteRow& r, uint32_t id) {
    Note n;
    n.start = r.start;
    n.length = r.length;
    n.pitch = r.pitch;
    n.velocity = r.velocity;
    n.channel = r.channel;
    n.id = id;
    return n;
}

// A phrase whose notes get ids 0, 1, 2, ... in table order.
inline Phrase phraseOf(std::initializer_list<NoteRow> rows, double tempo = 100.0) {
    Phrase p;
    p.tempo = tempo;
    uint32_t id = 0;
    for (const NoteRow& r : rows)
        p.notes.push_back(noteOf(r, id++));
    return p;
}

// Pitch names for tables: C4 = 60.
constexpr int32_t C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71, C5 = 72;

// A tune in E major at 96 BPM, far from the plug-in's defaults (Do, Menor natural, 100 BPM): an
// import of it sets key 4, scale 0 and tempo 96.
inline Phrase tuneInEMajor() {
    constexpr int32_t Fs4 = 66, Gs4 = 68, Cs5 = 73, Ds5 = 75, E5 = 76;
    return phraseOf({{0, 1, E4},
                     {1, 0.5, Fs4},
                     {1.5, 0.5, Gs4},
                     {2, 1, B4},
                     {3, 1, Cs5},
                     {4, 0.5, Ds5},
                     {4.5, 0.5, E5},
                     {5, 2, B4},
                     {7, 1, Gs4},
                     {8, 2, E4}},
                    96.0);
}

} // namespace brinmoor::test
