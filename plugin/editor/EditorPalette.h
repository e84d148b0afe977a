// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>

namespace brinmoor {

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// The window's colours; all opaque except the section band, drawn translucent so the notes under
// a section drag stay visible.
namespace palette {
constexpr Rgb kText{236, 239, 242};
constexpr Rgb kDim{154, 166, 176};
constexpr Rgb kAccent{138, 218, 237};
constexpr Rgb kLock{181, 231, 142};
constexpr Rgb kBackground{11, 17, 24};
constexpr Rgb kSeparator{43, 55, 67};
constexpr Rgb kButton{31, 40, 49};
constexpr Rgb kActiveButton{38, 70, 79};
constexpr Rgb kKnobTrack{46, 57, 67};
constexpr Rgb kViewPanel{15, 23, 30};
constexpr Rgb kGrid{31, 44, 55};
constexpr Rgb kUnlockedNote{94, 122, 144};
constexpr Rgb kChordNote{137, 140, 213};
constexpr Rgb kSectionBand{88, 144, 160};
constexpr uint8_t kSectionBandAlpha = 60;
} // namespace palette

// Font sizes in design units.
namespace fontsize {
constexpr float kTitle = 27.0f;
constexpr float kKnobValue = 19.0f;
constexpr float kCaption = 11.0f; // buttons, version, note-view titles, status line
constexpr float kSmall = 10.0f;   // subtitle, knob captions, footer
} // namespace fontsize

} // namespace brinmoor
