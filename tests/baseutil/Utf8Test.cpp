// The UTF-8 decoder and its operations: every code point's encoding and each cut-off start
// of it, ill-formed input by kind of fault with the parts that become U+FFFD, a character
// torn at the end of a text, and stepping over characters.
#include "support/Utf8Reference.h"

#include <baseutil/Utf8.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

using baseutil::AdvanceUtf8;
using baseutil::DecodeUtf8;
using baseutil::IsWellFormedUtf8;
using baseutil::TornUtf8Length;
using baseutil::Utf8Char;
using baseutil::Utf8Form;
using baseutil::WideFromUtf8;

using testsupport::Utf8Of;
using testsupport::WideOf;

namespace
{

// Compares DecodeUtf8 and the operations beside it with reference encodings from Utf8Of and with
// tables of faults. DecodesAsItself takes one code point through decoding, widening, torn length
// and stepping, then through each cut-off start of its encoding. Replaced walks a whole text and
// gathers what is not valid as Part values, which the expectations build with Ill and Cut. The
// torn length has a table of its own, since it goes by the high bits of the lead byte and accepts
// starts that the decoder rejects.
const char* FormName(Utf8Form form)
{
    switch (form)
    {
    case Utf8Form::Valid:
        return "valid";
    case Utf8Form::IllFormed:
        return "ill-formed";
    case Utf8Form::Truncated:
        return "truncated";
    }
    return "?";
}

// A part of a text that stands for one U+FFFD: where it starts, its bytes and its form.
struct Part
{
    std::size_t at;
    std::size_t length;
    Utf8Form form;

    // Lets whole vectors of parts be compared at once, so that a fault must match in place, length
    // and kind.
    bool operator==(const Part& other) const
    {
        return at == other.at && length == other.length && form == other.form;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Part;
// without it a failed comparison would print raw bytes.
void PrintTo(const Part& part, std::ostream* out)
{
    *out << "{at " << part.at << ", " << part.length << " bytes, " << FormName(part.form) << "}";
}

// One byte is the usual case, since a byte that fits nowhere is replaced singly; a longer part is
// a correct start broken off by another byte.
Part Ill(std::size_t at, std::size_t length = 1)
{
    return {at, length, Utf8Form::IllFormed};
}

// The end of the text is what cuts such a part, so at + length equals the size of the text.
Part Cut(std::size_t at, std::size_t length)
{
    return {at, length, Utf8Form::Truncated};
}

// The parts of the text that DecodeUtf8 finds not valid, walking it from the start.
std::vector<Part> Replaced(const std::string& text)
{
    std::vector<Part> parts;
    for (std::size_t i = 0; i < text.size();)
    {
        const Utf8Char decoded = DecodeUtf8(text, i);
        // The walk depends on a length of at least one, because i moves on by nothing else.
        EXPECT_GE(decoded.length, 1u);
        EXPECT_LE(i + decoded.length, text.size());
        if (decoded.form != Utf8Form::Valid)
        {
            EXPECT_EQ(decoded.code, baseutil::kReplacementCharacter);
            parts.push_back({i, decoded.length, decoded.form});
        }
        i += decoded.length;
    }
    return parts;
}

testing::AssertionResult DecodesAsItself(char32_t cp)
{
    const std::string encoded = Utf8Of(cp);
    const Utf8Char decoded = DecodeUtf8(encoded, 0);
    if (decoded.code != cp || decoded.length != encoded.size() || decoded.form != Utf8Form::Valid)
        return testing::AssertionFailure()
               << "U+" << std::hex << cp << " decodes as U+" << decoded.code << ", "
               << decoded.length << " bytes, " << FormName(decoded.form);
    // A whole character has to look whole to the other operations too: well formed, widened as the
    // reference does it, nothing torn off, and one step leading to the end.
    if (!IsWellFormedUtf8(encoded) || WideFromUtf8(encoded) != WideOf(std::u32string(1, cp)) ||
        TornUtf8Length(encoded) != 0 || AdvanceUtf8(encoded, 0, 1) != encoded.size())
        return testing::AssertionFailure() << "the operations on U+" << std::hex << cp;
    // Every start of the sequence is a character that the end cuts off.
    for (std::size_t length = 1; length < encoded.size(); ++length)
    {
        // For U+20AC the starts are E2 and E2 82: they decode as one U+FFFD of length 1 and 2, and
        // the torn length is the same number. A one-byte character has no such start, so the loop
        // does not run.
        const std::string start = encoded.substr(0, length);
        const Utf8Char cut = DecodeUtf8(start, 0);
        if (cut.code != baseutil::kReplacementCharacter || cut.length != length ||
            cut.form != Utf8Form::Truncated || IsWellFormedUtf8(start) ||
            WideFromUtf8(start) != L"\xFFFD" || TornUtf8Length(start) != length)
            return testing::AssertionFailure()
                   << "the first " << length << " bytes of U+" << std::hex << cp;
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(Utf8, EveryCodePointDecodesFromItsEncoding)
{
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp)
    {
        // Jumps over D800 to DFFF, which have no valid encoding, and goes on with E000 in the same
        // round.
        if (cp == 0xD800)
            cp = 0xE000;
        ASSERT_TRUE(DecodesAsItself(cp));
    }
}

TEST(Utf8, EverySurrogateIsThreeIllFormedBytes)
{
    for (char32_t cp = 0xD800; cp <= 0xDFFF; ++cp)
    {
        const std::string encoded = Utf8Of(cp);
        // After ED only 80 to 9F may follow, and a surrogate has A0 to BF there. ED therefore
        // falls alone, and the two bytes behind it are stray continuation bytes: three parts.
        ASSERT_EQ(Replaced(encoded), (std::vector<Part>{Ill(0), Ill(1), Ill(2)})) << std::hex << cp;
        ASSERT_EQ(WideFromUtf8(encoded), L"\xFFFD\xFFFD\xFFFD") << std::hex << cp;
        ASSERT_FALSE(IsWellFormedUtf8(encoded)) << std::hex << cp;
    }
}

TEST(Utf8, IllFormedInputByKindOfFault)
{
    // A part is the longest start that could still have become a character. E2 82 before x is one
    // part of two bytes, as 82 may follow E2; E0 80 is two parts, as E0 needs A0 to BF next. Only
    // a correct start that meets the end of the text counts as truncated, so ED A0 at the end
    // stays ill-formed.
    const struct
    {
        const char* fault;
        std::string input;
        std::vector<Part> replaced; // each part becomes one U+FFFD
        std::u32string decoded;
    } cases[] = {
        {"stray continuation byte", "a\x80z", {Ill(1)}, U"a\uFFFDz"},
        {"stray continuation bytes, each its own part",
         "\x80\xBF\x80",
         {Ill(0), Ill(1), Ill(2)},
         U"\uFFFD\uFFFD\uFFFD"},
        {"continuation byte after a whole character", "\xC3\xA4\xA4", {Ill(2)}, U"\u00E4\uFFFD"},
        {"continuation byte after a whole four-byte character",
         "\xF0\x9F\x98\x80\x80",
         {Ill(4)},
         U"\U0001F600\uFFFD"},
        {"truncated by the end, two-byte", "ok\xC3", {Cut(2, 1)}, U"ok\uFFFD"},
        {"truncated by the end, three-byte", "ok\xE2\x82", {Cut(2, 2)}, U"ok\uFFFD"},
        {"truncated by the end, four-byte", "ok\xF0\x9F\x98", {Cut(2, 3)}, U"ok\uFFFD"},
        {"truncated by the next character",
         "\xE2\x82x\xF0\x9F\x98<",
         {Ill(0, 2), Ill(3, 3)},
         U"\uFFFDx\uFFFD<"},
        {"truncated by a new lead byte", "\xE2\xC3\xA4", {Ill(0)}, U"\uFFFD\u00E4"},
        {"truncated twice", "\xF0\x9F\xF0\x9F\x98", {Ill(0, 2), Cut(2, 3)}, U"\uFFFD\uFFFD"},
        {"overlong two-byte",
         "\xC0\xAF\xC1\xBF",
         {Ill(0), Ill(1), Ill(2), Ill(3)},
         U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong three-byte",
         "\xE0\x80\xAF\xE0\x9F\xBF",
         {Ill(0), Ill(1), Ill(2), Ill(3), Ill(4), Ill(5)},
         U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong four-byte",
         "\xF0\x8F\xBF\xBF",
         {Ill(0), Ill(1), Ill(2), Ill(3)},
         U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong NUL", std::string("\xC0\x80", 2), {Ill(0), Ill(1)}, U"\uFFFD\uFFFD"},
        {"surrogate", "a\xED\xA0\x80z", {Ill(1), Ill(2), Ill(3)}, U"a\uFFFD\uFFFD\uFFFDz"},
        {"surrogate pair in CESU-8",
         "\xED\xA0\xBD\xED\xB8\x80",
         {Ill(0), Ill(1), Ill(2), Ill(3), Ill(4), Ill(5)},
         U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogate cut by the end", "\xED\xA0", {Ill(0), Ill(1)}, U"\uFFFD\uFFFD"},
        {"above U+10FFFF from 0xF4",
         "\xF4\x90\x80\x80",
         {Ill(0), Ill(1), Ill(2), Ill(3)},
         U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF from 0xF5",
         "\xF5\x80\x80\x80",
         {Ill(0), Ill(1), Ill(2), Ill(3)},
         U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"five-byte form",
         "\xF8\x88\x80\x80\x80",
         {Ill(0), Ill(1), Ill(2), Ill(3), Ill(4)},
         U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bytes that open nothing", "\xFE\xFF", {Ill(0), Ill(1)}, U"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(Replaced(c.input), c.replaced);
        EXPECT_EQ(WideFromUtf8(c.input), WideOf(c.decoded));
        EXPECT_FALSE(IsWellFormedUtf8(c.input));
    }
}

TEST(Utf8, WellFormedTextIsKeptWhole)
{
    // The literal is split before the C because a hex escape takes in each hex digit that follows
    // it, so B0 and C would run together. U+FFFE and U+FFFF at the end are noncharacters, yet well
    // formed.
    const std::string text = "Port 1: 5.02 V, 25.4 \xC2\xB0"
                             "C \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBE\xEF\xBF\xBF";
    EXPECT_TRUE(IsWellFormedUtf8(""));
    EXPECT_TRUE(IsWellFormedUtf8(text));
    EXPECT_EQ(WideFromUtf8(""), L"");
    EXPECT_EQ(WideFromUtf8(text), WideOf(U"Port 1: 5.02 V, 25.4 \u00B0"
                                         U"C \u20AC \U0001F600 \uFFFE\uFFFF"));
    // The lengths are given because the zero in the middle would otherwise end both texts; it must
    // come through as a character.
    EXPECT_EQ(WideFromUtf8(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(Utf8, TornLengthIsTheCharacterTheEndCutsOff)
{
    // A tail is torn when its lead byte announces more bytes than the text still has: E2 82 holds
    // two of three and gives 2, while C3 A4 is complete and gives 0. Continuation bytes without a
    // lead, or beyond what the lead announces, give 0 as well.
    const struct
    {
        const char* what;
        std::string text;
        std::size_t torn;
    } cases[] = {
        {"empty", "", 0},
        {"ASCII", "abc", 0},
        {"whole two-byte", "a\xC3\xA4", 0},
        {"whole four-byte", "a\xF0\x9F\x98\x80", 0},
        {"two-byte cut after its lead", "a\xC3", 1},
        {"three-byte cut after one byte", "a\xE2", 1},
        {"three-byte cut after two bytes", "a\xE2\x82", 2},
        {"four-byte cut after three bytes", "a\xF0\x9F\x98", 3},
        {"the whole text is the cut character", "\xF0\x9F", 2},
        {"only continuation bytes", "\x80\x80", 0},
        {"continuation bytes after ASCII", "a\x80\x80\x80", 0},
        {"more continuation bytes than the lead announces", "\xC3\xA4\x80", 0},
        // The lead byte is judged by its high bits alone.
        {"overlong start", "a\xE0\x80", 2},
        {"surrogate start", "a\xED\xA0", 2},
        {"start above U+10FFFF", "a\xF4\x90", 2},
        {"lead that opens no well-formed sequence", "a\xC0", 1},
        {"five-byte lead", "a\xF8\x88", 2},
        {"ill-formed part before a cut character", "\xE0\x80\xC3", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TornUtf8Length(c.text), c.torn);
    }
}

TEST(Utf8, AdvanceStepsOverWholeCharactersAndIllFormedParts)
{
    // The characters start at 0, 1, 3, 6 and 10 in 11 bytes, so three steps from 1 pass 2 + 3 + 4
    // bytes and reach 10.
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a ä € 😀 z
    // The parts start at 0, 2, 3 and 4 in six bytes, so two steps from 2 pass x and the stray byte
    // and reach 4.
    const std::string faulty = "\xE2\x82x\x80\xF0\x9F"; // cut by x, x, stray, cut by the end
    const struct
    {
        const char* what;
        // Refers to one of the two strings above instead of copying it, so they must outlive the
        // table.
        const std::string& text;
        std::size_t at;
        std::size_t count;
        std::size_t expected;
    } cases[] = {
        {"no step", text, 3, 0, 3},
        {"one ASCII character", text, 0, 1, 1},
        {"one two-byte character", text, 1, 1, 3},
        {"three characters of three lengths", text, 1, 3, 10},
        {"to the end", text, 0, 5, 11},
        {"past the end", text, 0, 99, 11},
        {"from the end", text, 11, 1, 11},
        {"from beyond the end", text, 12, 1, 11},
        {"an ill-formed part is one step", faulty, 0, 1, 2},
        {"a stray byte is one step", faulty, 2, 2, 4},
        {"a cut-off character is one step", faulty, 4, 1, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Running out of text ends the walk: both 99 steps from 0 and a start at 12 give 11, the
        // size of the text.
        EXPECT_EQ(AdvanceUtf8(c.text, c.at, c.count), c.expected);
    }
}
