// Utf16ToUtf8: wide text (UTF-16 where wchar_t has 16 bits, UTF-32 where it has 32) to
// UTF-8, invalid units replaced by U+FFFD.
#include "support/Utf8Reference.h"

#include <baseutil/TextConvert.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Feeds wide text to Utf16ToUtf8 and compares the bytes that come back. Valid text is given as
// code points, which WideOf turns into wide text; faulty text is given as raw units. Where the
// same units mean different things at 16 and 32 bits, the table holds an expectation for each
// width. Convert expects a result that is not null, so the absent view is tested by calling the
// function directly.
const char* const kReplacement = "\xEF\xBF\xBD";

std::string Convert(const std::wstring& text)
{
    CUtf8Text utf8 = Utf16ToUtf8(basic_sv_wrap<wchar_t>(text.data(), text.size()));
    EXPECT_NE(utf8.get(), nullptr);
    // Falls back to empty text after the failed check, because building a std::string from null is
    // undefined. The result is read up to its first zero, so input with an embedded zero does not
    // fit here.
    return utf8 ? std::string(utf8.get()) : std::string();
}

} // namespace

TEST(Utf16ToUtf8, EncodesEveryCodePointLength)
{
    // The rows sit on both sides of each length boundary: 0x7F takes one byte and 0x80 two, 0x7FF
    // two and 0x800 three, 0xFFFF three and 0x10000 four.
    const struct
    {
        const char* what;
        std::vector<char32_t> codePoints;
        std::string utf8;
    } cases[] = {
        {"empty", {}, ""},
        {"ASCII", {'H', 'i', ',', ' ', '~'}, "Hi, ~"},
        {"last one-byte", {0x7F}, "\x7F"},
        {"first two-byte", {0x80}, "\xC2\x80"},
        {"two-byte", {0xE9}, "\xC3\xA9"},
        {"last two-byte", {0x7FF}, "\xDF\xBF"},
        {"first three-byte", {0x800}, "\xE0\xA0\x80"},
        {"three-byte", {0x20AC}, "\xE2\x82\xAC"},
        {"below the surrogates", {0xD7FF}, "\xED\x9F\xBF"},
        {"above the surrogates", {0xE000}, "\xEE\x80\x80"},
        {"replacement character itself", {0xFFFD}, "\xEF\xBF\xBD"},
        {"last three-byte", {0xFFFF}, "\xEF\xBF\xBF"},
        {"first four-byte", {0x10000}, "\xF0\x90\x80\x80"},
        {"four-byte", {0x1F600}, "\xF0\x9F\x98\x80"},
        {"last code point", {0x10FFFF}, "\xF4\x8F\xBF\xBF"},
        {"mixed",
         {'a', 0xE9, 0x20AC, 0x1F600, 'z'},
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
         "z"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Convert(testsupport::WideOf(c.codePoints)), c.utf8);
    }
}

TEST(Utf16ToUtf8, InvalidUnitsBecomeReplacementCharacters)
{
    const std::string r = kReplacement;
    // Raw code units; a pair of surrogates is one character only where wchar_t has 16 bits.
    const struct
    {
        const char* what;
        std::vector<std::uint32_t> units;
        // With 16 bits, D83D and DE00 join to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one
        // character; with 32 bits each is an invalid value and gives its own U+FFFD.
        std::string utf8With16Bits;
        std::string utf8With32Bits;
    } cases[] = {
        {"lone high surrogate", {0xD800}, r, r},
        {"lone low surrogate", {0xDC00}, r, r},
        {"high surrogate before a letter", {0xD800, 'x'}, r + "x", r + "x"},
        {"high surrogate at the end", {'a', 0xDBFF}, "a" + r, "a" + r},
        {"low surrogate first", {0xDC00, 0xD800}, r + r, r + r},
        {"last low surrogate alone", {'a', 0xDFFF, 'b'}, "a" + r + "b", "a" + r + "b"},
        {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", r + r},
        {"two highs then a low", {0xD800, 0xD800, 0xDC00}, r + "\xF0\x90\x80\x80", r + r + r},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::wstring text;
        for (std::uint32_t unit : c.units)
            text.push_back(static_cast<wchar_t>(unit));
        EXPECT_EQ(Convert(text), sizeof(wchar_t) == 2 ? c.utf8With16Bits : c.utf8With32Bits);
    }
}

TEST(Utf16ToUtf8, ValuesBeyondUnicodeBecomeReplacementCharacters)
{
    if (sizeof(wchar_t) == 2)
        GTEST_SKIP() << "every 16-bit unit is a valid UTF-16 unit or a surrogate";
    const std::string r = kReplacement;
    // 0x110000 is the first value past the last code point. 0xFFFFFFFF becomes -1 where wchar_t is
    // a signed type, so an upper limit tested on the signed value would let it through.
    const std::uint32_t units[] = {0x110000, 0x7FFFFFFF, 0xFFFFFFFF};
    for (std::uint32_t unit : units)
    {
        SCOPED_TRACE(unit);
        std::wstring text = L"a";
        text.push_back(static_cast<wchar_t>(unit));
        text.push_back(L'b');
        EXPECT_EQ(Convert(text), "a" + r + "b");
    }
}

TEST(Utf16ToUtf8, ConvertsOnlyTheViewAndAbsentGivesNull)
{
    EXPECT_EQ(Convert(std::wstring(L"abcdef").substr(0, 0)), "");
    const wchar_t* text = L"abcdef";
    // The source goes on after the third character, so a conversion that looked for the terminator
    // would return six letters.
    CUtf8Text part = Utf16ToUtf8(basic_sv_wrap<wchar_t>(text, 3));
    ASSERT_NE(part.get(), nullptr);
    EXPECT_STREQ(part.get(), "abc");

    CUtf8Text absent = Utf16ToUtf8(basic_sv_wrap<wchar_t>(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(absent.get(), nullptr);
}

TEST(Utf16ToUtf8, LongTextIsConvertedWhole)
{
    std::vector<char32_t> codePoints;
    std::string expected;
    // Each round adds seven bytes, 140000 in all, so an output sized by the number of wide units,
    // 40000 or 60000, would be too small.
    for (int i = 0; i < 20000; ++i)
    {
        codePoints.push_back(0x20AC);
        codePoints.push_back(0x1F600);
        expected += "\xE2\x82\xAC\xF0\x9F\x98\x80";
    }
    EXPECT_EQ(Convert(testsupport::WideOf(codePoints)), expected);
}
