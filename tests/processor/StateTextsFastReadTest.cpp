// SPDX-License-Identifier: ISC
#include "StateTexts.h"
#include "StateTextsNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace brinmoor {
namespace {

using statetext::StreamTextReader;
using statetext::TextReader;

// The kinds of field the state texts read, in the order a reading asks for them.
enum class Field { Double, Int32, Uint32, Uint64, Float };

// Compares the object bytes rather than using ==, so a NaN matches a NaN with the same bits and
// -0.0 does not match 0.0; a reader that returns -0 where the other returns 0 is caught.
template <typename T> bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Reads one field of `kind` from both readers, starting both from the same sentinel value, and
// reports any difference in success, value or position.
template <typename T>
::testing::AssertionResult readSame(TextReader& fast, StreamTextReader& reference, T sentinel, bool& ok) {
    // Both targets start from the same non-zero sentinel, so a reader that leaves the target
    // untouched on failure and one that stores a value there are told apart.
    T fastValue = sentinel;
    T referenceValue = sentinel;
    // The fast reader goes first. `ok` carries the reference reader's success back to the caller.
    const bool fastOk = fast.read(fastValue);
    ok = reference.read(referenceValue);
    // consumed() is compared as well, so both readers must stop at the same character even when
    // they agree on the value.
    if (fastOk != ok || !sameBits(fastValue, referenceValue) || fast.consumed() != reference.consumed())
        return ::testing::AssertionFailure()
               << "fast " << fastOk << " " << fastValue << " at " << fast.consumed() << ", stream " << ok
               << " " << referenceValue << " at " << reference.consumed();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult readFieldSame(TextReader& fast, StreamTextReader& reference, Field kind,
                                         bool& ok) {
    // Each type has its own sentinel so the failure output shows which kind was read. Each
    // sentinel is non-zero, so a stored zero cannot pass for an untouched target.
    switch (kind) {
    case Field::Double:
        return readSame<double>(fast, reference, -7.25, ok);
    case Field::Int32:
        return readSame<int32_t>(fast, reference, -77, ok);
    case Field::Uint32:
        return readSame<uint32_t>(fast, reference, 77u, ok);
    case Field::Uint64:
        return readSame<uint64_t>(fast, reference, 777u, ok);
    case Field::Float:
        return readSame<float>(fast, reference, -7.5f, ok);
    }
    // Reached only for a Field value outside the five listed ones.
    return ::testing::AssertionFailure() << "unknown field";
}

// Reads `fields` in turn (cycling) from both readers over `text`, a few reads past the first
// failure so the sticky failure and end-of-text states are compared too.
::testing::AssertionResult readAllSame(std::string_view text, const std::vector<Field>& fields,
                                       std::size_t maxReads = 100000) {
    // Both readers work over the same text, and each keeps its own position.
    TextReader fast(text);
    StreamTextReader reference(text);
    // Counts failed reads. The loop stops at the second failure, so with a sticky failure it makes
    // exactly one read past the first. For example, if read 3 fails, reads 0 to 4 are compared.
    int readsAfterFailure = 0;
    for (std::size_t i = 0; i < maxReads && readsAfterFailure < 2; ++i) {
        bool ok = false;
        ::testing::AssertionResult same = readFieldSame(fast, reference, fields[i % fields.size()], ok);
        // Only the first 200 characters of the text go into the message, which keeps the long
        // generated cases readable.
        if (!same) return same << " (read " << i << " of \"" << std::string(text.substr(0, 200)) << "\")";
        if (!ok) ++readsAfterFailure;
    }
    return ::testing::AssertionSuccess();
}

// Cycling through this order mixes every kind of field after every other.
const std::vector<Field> kEveryField = {Field::Double, Field::Int32, Field::Uint32, Field::Uint64,
                                        Field::Float};
// The reading order of a note list: header, then each note.
const std::vector<Field> kHeaderFields = {Field::Double, Field::Int32, Field::Int32, Field::Uint64};
// Seven fields per note: start, length, pitch, velocity, channel, id and chord flag.
const std::vector<Field> kNoteFields = {Field::Double, Field::Double, Field::Int32, Field::Int32,
                                        Field::Int32,  Field::Uint32, Field::Uint32};

// The header fields followed by `notes` copies of the note fields. For example, noteListFields(2)
// has 4 + 2 × 7 = 18 entries.
std::vector<Field> noteListFields(std::size_t notes) {
    std::vector<Field> fields = kHeaderFields;
    for (std::size_t i = 0; i < notes; ++i)
        fields.insert(fields.end(), kNoteFields.begin(), kNoteFields.end());
    return fields;
}

// Each text is read with every single kind alone and then with all five kinds in turn. Both
// readers must match at every step, through failure and past the end.
TEST(StateTextsFastRead, EdgeCasesReadAsTheStreamReadsThem) {
    // Some cases split a literal after a \xa0 escape so the next digit is not taken into the hex
    // escape. Other cases build texts of 400 characters to go past any fixed digit buffer.
    const std::vector<std::string> cases = {"",
                                            " ",
                                            "\t\n\v\f\r",
                                            "0",
                                            "7",
                                            "120",
                                            " 120",
                                            "\t\n\v\f\r42 ",
                                            "+5",
                                            "-5",
                                            "--5",
                                            "+-5",
                                            "-0",
                                            "007",
                                            "0x1f",
                                            "0X10",
                                            "1e5",
                                            "1E5",
                                            "1e",
                                            "1e+",
                                            "1e-",
                                            "1e+5",
                                            "1.",
                                            ".5",
                                            "-.5e-3",
                                            ".",
                                            "-",
                                            "+",
                                            "e5",
                                            "inf",
                                            "-inf",
                                            "INF",
                                            "nan",
                                            "NaN",
                                            "infinity",
                                            "1.5.5",
                                            "1..5",
                                            "1.5e5.5",
                                            "12abc",
                                            "12 34",
                                            "12\t34\n",
                                            "123456789",
                                            "1234567890",
                                            "2147483647",
                                            "2147483648",
                                            "-2147483648",
                                            "-2147483649",
                                            "4294967295",
                                            "4294967296",
                                            "-1",
                                            "-4294967295",
                                            "-4294967296",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "-18446744073709551615",
                                            "99999999999999999999999999999999999999",
                                            "999999999999999999",
                                            "1000000000000000000",
                                            "1e308",
                                            "1.8e308",
                                            "2e308",
                                            "-1e309",
                                            "1e-308",
                                            "4.9e-324",
                                            "2e-324",
                                            "1e-400",
                                            "0.1",
                                            "0.30000000000000004",
                                            "123.456789012",
                                            "1.23456789012e-05",
                                            "0.000000000000000000000000000001",
                                            "3.14159265358979323846264338327950288",
                                            "100.5 7 8",
                                            "1\xa0"
                                            "2",
                                            "\xa0"
                                            "5",
                                            "5\x00"
                                            "6",
                                            "00000000000000000000000000000000000012",
                                            "1." + std::string(400, '5'),
                                            std::string(400, '9'),
                                            "0." + std::string(400, '0') + "1",
                                            std::string(400, '0') + "5",
                                            "1e" + std::string(50, '0') + "1"};
    // Each case runs six readings: one per kind, then one mixed.
    for (const std::string& text : cases) {
        for (Field kind : kEveryField)
            EXPECT_TRUE(readAllSame(text, {kind})) << "field " << static_cast<int>(kind);
        EXPECT_TRUE(readAllSame(text, kEveryField));
    }
}

// Random tokens from the characters numbers are made of and the ones that end them.
std::string randomText(std::mt19937& random, std::size_t length) {
    // Four copies of the digits make 40 of the 61 characters digits, so most tokens are
    // number-like. The sign, point, exponent, whitespace and letter characters end or break them.
    static const std::string alphabet = "0123456789012345678901234567890123456789+-..eE    \t\n\v\f\rainfxX";
    // The range includes both ends, so every character of the alphabet can be drawn.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(alphabet[pick(random)]);
    return text;
}

TEST(StateTextsFastRead, RandomTokensReadAsTheStreamReadsThem) {
    // A fixed seed makes a failing text recur on every run.
    std::mt19937 random(20261213);
    // Lengths run from 0 to 12, so the empty text is included.
    std::uniform_int_distribution<std::size_t> length(0, 12);
    for (int i = 0; i < 200000; ++i) {
        const std::string text = randomText(random, length(random));
        // The kind cycles with `i`, so each of the five kinds gets 40000 texts.
        const Field kind = kEveryField[static_cast<std::size_t>(i) % kEveryField.size()];
        ASSERT_TRUE(readAllSame(text, {kind}));
    }
}

TEST(StateTextsFastRead, RandomLongNumbersReadAsTheStreamReadsThem) {
    // Long digit runs with a point and an exponent here and there: rounding and range limits.
    std::mt19937 random(7);
    // `shape` is drawn twice per text. The first draw adds a point and fraction for values below
    // 3, which is half the time. The second draw adds an exponent only on 0, which is one time in
    // six.
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> digits(1, 40);
    std::uniform_int_distribution<int> shape(0, 5);
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        // Up to 40 whole digits, well past the 20 digits a uint64 can hold, so the integer kinds
        // meet overflow too.
        const int whole = digits(random);
        for (int d = 0; d < whole; ++d)
            text.push_back(static_cast<char>('0' + digit(random)));
        if (shape(random) < 3) {
            text.push_back('.');
            const int fraction = digits(random);
            for (int d = 0; d < fraction; ++d)
                text.push_back(static_cast<char>('0' + digit(random)));
        }
        // The exponent is a multiple of 40 from e-0 to e-360. For example, a digit of 8 gives
        // "e-320", which lands in the subnormal doubles.
        if (shape(random) == 0) text += "e-" + std::to_string(digit(random) * 40);
        // The trailing space ends the number at a separator. The second read of the same kind then
        // meets the end of the text.
        text.push_back(' ');
        const Field kind = kEveryField[static_cast<std::size_t>(i) % kEveryField.size()];
        ASSERT_TRUE(readAllSame(text, {kind, kind}));
    }
}

// A note list as the writers make it: random starts and lengths of all sizes.
Phrase randomPhrase(std::mt19937& random, std::size_t notes) {
    Phrase phrase;
    // The tempo stays in [30, 240), inside the header's accepted range.
    phrase.tempo = std::uniform_real_distribution<double>(30.0, 240.0)(random);
    phrase.meterNumerator = std::uniform_int_distribution<int32_t>(1, 32)(random);
    std::uniform_real_distribution<double> beats(0.0, 64.0);
    std::uniform_real_distribution<double> tiny(0.0, 0.001);
    for (std::size_t i = 0; i < notes; ++i) {
        Note n;
        // Every fifth note starts within 0.001 of zero, and the others start anywhere up to 64
        // beats. This gives very small and large values for the twelve-digit writer.
        n.start = i % 5 == 0 ? tiny(random) : beats(random);
        // Every seventh note gets a tiny length. The added 1e-9 keeps that length above zero. The
        // other lengths fall in [0.01, 8.01).
        n.length = i % 7 == 0 ? tiny(random) + 1e-9 : beats(random) / 8.0 + 0.01;
        n.pitch = std::uniform_int_distribution<int32_t>(0, 127)(random);
        n.velocity = std::uniform_int_distribution<int32_t>(1, 127)(random);
        n.channel = std::uniform_int_distribution<int32_t>(0, 15)(random);
        n.id = std::uniform_int_distribution<uint32_t>(0, 65535)(random);
        // Every third note is marked as a chord note.
        n.isChord = static_cast<int32_t>(i % 3 == 0);
        phrase.notes.push_back(n);
    }
    return phrase;
}

TEST(StateTextsFastRead, RandomWholeTextsReadAsTheStreamReadsThem) {
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> noteCount(0, 40);
    std::uniform_int_distribution<int> mutations(0, 6);
    // This alphabet holds each character once, unlike randomText's, so damage is less biased
    // toward digits.
    const std::string alphabet = "0123456789+-.eE \t\n\v\f\rainfxX";
    std::uniform_int_distribution<std::size_t> pickChar(0, alphabet.size() - 1);
    for (int i = 0; i < 3000; ++i) {
        const std::size_t notes = noteCount(random);
        const Phrase source = randomPhrase(random, notes);
        // Even rounds use a plain note list. Odd rounds use a view text with locks 1, 5 and 9000.
        // The variant is the source itself when i % 4 == 1 and is absent when i % 4 == 3.
        std::string text = i % 2 == 0 ? formatNotesText(source)
                                      : buildViewText(source, {1, 5, 9000}, i % 4 == 1 ? &source : nullptr);
        // Damage the text in a few places, or not at all.
        const int damage = mutations(random);
        // The empty check keeps the position range valid, since its upper end is text.size() - 1.
        for (int m = 0; m < damage && !text.empty(); ++m) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
            // One character is replaced in place, so the length never changes.
            text[at] = alphabet[pickChar(random)];
        }
        // Read with the source's note count. Damage may make the reading fail partway, and the two
        // readers must still agree on where and how it fails.
        ASSERT_TRUE(readAllSame(text, noteListFields(notes)));
        ASSERT_TRUE(readAllSame(text, kEveryField));
        // Random texts of the same alphabet, read as note lists.
        const std::string noise = randomText(random, 200);
        // Ten notes' worth of fields is 4 + 70 = 74 reads, more than 200 random characters usually
        // allow, so both readers are pushed to failure.
        ASSERT_TRUE(readAllSame(noise, noteListFields(10)));
    }
}

} // namespace
} // namespace brinmoor
