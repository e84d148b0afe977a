\version "2.24.0"
% A drum staff on MIDI channel 10 beside a bass line.
\score {
  <<
    \new DrumStaff \drummode {
      \time 4/4 \tempo 4 = 100
      bd4 sn bd sn | bd8 bd sn4 bd sn | hh8 hh hh hh hh hh hh hh | bd4 sn bd sn |
    }
    \new Staff \with { midiInstrument = "electric bass (finger)" } \relative c, {
      \clef bass
      e4 e g a | e4 e d' b | a4 a c d | e,1 |
    }
  >>
  \midi { }
}
