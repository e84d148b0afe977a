// SPDX-License-Identifier: ISC
#include "StateTexts.h"

#include "StateTextsNumbers.h"

namespace brinmoor {

using namespace statetext;

std::string buildInfoText(const InfoFields& f) {
    // Room for three integers, six floats and nine spaces, each bounded by its longest output, so
    // the writes never overrun.
    char numbers[3 * kMaxIntegerChars + 6 * kMaxDoubleChars + 9];
    char* p = numbers;
    p = writeInteger(p, f.status);
    *p++ = ' ';
    p = writeInteger(p, f.dirty);
    *p++ = ' ';
    p = writeInteger(p, f.noteCount);
    for (float value : {f.position, f.key, f.scale, f.tempo, f.record, f.play}) {
        *p++ = ' ';
        p = writeFloat6(p, value);
    }
    *p++ = ' ';
    std::string out;
    out.reserve(static_cast<std::size_t>(p - numbers) + f.message.size());
    out.append(numbers, static_cast<std::size_t>(p - numbers));
    // The message is appended raw after the trailing space; a line feed in it cuts the message
    // short when read back.
    out.append(f.message);
    return out;
}

InfoReading parseInfoText(std::string_view text) {
    InfoReading r;
    InfoFields& f = r.fields;
    TextReader in(text);
    bool reading = true;
    // A field is stored only when it reads; the first failure stops the reading.
    auto next = [&](auto& field) {
        // Reads into a copy, so a failed read leaves the field at its default instead of whatever
        // the stream stores on failure.
        auto value = field;
        if (reading && in.read(value)) {
            field = value;
            ++r.fieldsRead;
        } else {
            reading = false;
        }
    };
    next(f.status);
    next(f.dirty);
    next(f.noteCount);
    for (float* value : {&f.position, &f.key, &f.scale, &f.tempo, &f.record, &f.play})
        next(*value);
    if (reading) {
        // The rest starts at the space after field 9, so "... 1 hi\nx" gives the message " hi".
        const std::string_view rest = text.substr(in.consumed());
        f.message = std::string(rest.substr(0, rest.find('\n')));
        r.fieldsRead = 10;
    }
    return r;
}

} // namespace brinmoor
