\version "2.24.0"
% Tempo and meter changes, a pedal, staccato and slurs in one melody.
\score {
  \new Staff \with { midiInstrument = "cello" } \relative c {
    \clef bass \time 4/4 \tempo 4 = 66
    c4\sustainOn( e g c)\sustainOff |
    \time 5/4 \tempo 4 = 90
    b8-. a-. g-. f-. e2 d4 |
    \time 7/8
    c8 d e f g a b |
    \tempo 4 = 140
    c2.~ c8 r |
  }
  \midi { }
}
