\version "2.24.0"
% A short two-staff piece written for the Brinmoor test corpus.
\score {
  \new PianoStaff <<
    \new Staff \relative c'' {
      \key g \major \time 3/4 \tempo 4 = 108
      d4 g,8 a b c | d4 g, g | e'4 c8 d e fis | g4 g, g |
      c4 d8 c b a | b4 c8 b a g | fis4 g8 a b g | a2. |
    }
    \new Staff \relative c' {
      \clef bass \key g \major \time 3/4
      <g b d>2 a4 | b2. | c2. | b2. |
      a2. | g2. | d'4 b g | d'8 c b a g fis |
    }
  >>
  \midi { }
}
