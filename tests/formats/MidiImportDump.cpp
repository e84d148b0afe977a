// SPDX-License-Identifier: ISC
// Prints what the importer makes of each file named on the command line, in the form that
// compare_with_mido.py writes for its own reading of the file:
//   file <name>
//   error <message>                      (when the import is refused), or
//   tempo <bpm> / meter <n>/<d> / notice <text> / note <start> <length> <pitch> <velocity> <channel> <id>
// Numbers use %.17g, so equal doubles print equal.

#include "MidiFileReader.h"
#include "UserError.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::printf("file %s\n", path.substr(path.find_last_of('/') + 1).c_str());
        try {
            const brinmoor::Phrase p = brinmoor::parseMidiFile(brinmoor::readMidiFileBytes(path));
            std::printf("tempo %.17g\nmeter %d/%d\nnotice %s\n", p.tempo, p.meterNumerator,
                        p.meterDenominator, p.notice.c_str());
            for (const brinmoor::Note& n : p.notes)
                std::printf("note %.17g %.17g %d %d %d %u\n", n.start, n.length, n.pitch, n.velocity,
                            n.channel, n.id);
        } catch (const brinmoor::UserError& e) {
            std::printf("error %s\n", e.what());
        }
    }
    return 0;
}
