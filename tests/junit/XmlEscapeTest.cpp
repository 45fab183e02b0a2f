// The JUnit file's escaping: hostile inputs by kind of fault, every code point, and pieces
// escaped one after another giving what the whole text gives.
#include "junit/XmlEscape.h"
#include "support/Utf8Reference.h"

#include <gtest/gtest.h>

#include <string>

using testreport::junit::AppendXmlEscaped;
using testreport::junit::XmlContext;
using testreport::junit::XmlEscaped;

namespace
{

// Three tests approach the escaping from different sides. A table fixes exact results for both
// contexts, a loop over the whole code space checks the text context against a separately stated
// rule, and the last test feeds a string in two pieces and compares with XmlEscaped on the whole.
// The first two share this replacement mark, the UTF-8 form of U+FFFD.
const std::string kFffd = "\xEF\xBF\xBD";

std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// One input with its expected result in each context; `fault` serves only to label a failed
// comparison.
struct EscapeCase
{
    const char* fault;
    std::string input;
    std::string text;      // escaped as element content
    std::string attribute; // escaped as an attribute value
};

} // namespace

TEST(XmlEscape, HostileInputsByKindOfFault)
{
    // The number of marks is the point of the malformed rows. A sequence that starts well and is
    // cut short gives one mark, so E2 82 before "x" becomes a single U+FFFD. Bytes that can't
    // begin or continue a valid sequence give one each, so the surrogate ED A0 80 becomes three.
    // The C0 row passes its length, 7, because its leading zero byte would otherwise end the
    // string at once. The stray-byte literal is split before "b", which would otherwise be read as
    // part of the hex escape.
    const EscapeCase cases[] = {
        {"plain text", "Port 1: 5.02 V", "Port 1: 5.02 V", "Port 1: 5.02 V"},
        {"empty", "", "", ""},
        {"markup", "<a href='x'>&amp;</a>", "&lt;a href='x'&gt;&amp;amp;&lt;/a&gt;",
         "&lt;a href='x'&gt;&amp;amp;&lt;/a&gt;"},
        {"quotes", "say \"it's\"", "say \"it's\"", "say &quot;it's&quot;"},
        {"end of a CDATA section", "]]>", "]]&gt;", "]]&gt;"},
        {"tab, LF and CR", "a\tb\nc\rd\r\n", "a\tb\nc&#13;d&#13;\n",
         "a&#9;b&#10;c&#13;d&#13;&#10;"},
        {"C0 controls", std::string("\x00\x01\x08\x0B\x0C\x0E\x1F", 7), Repeat(kFffd, 7),
         Repeat(kFffd, 7)},
        {"DEL and C1 controls", "\x7F\xC2\x80\xC2\x85\xC2\x9F", "\x7F\xC2\x80\xC2\x85\xC2\x9F",
         "\x7F\xC2\x80\xC2\x85\xC2\x9F"},
        {"the two non-characters", "\xEF\xBF\xBE\xEF\xBF\xBF", Repeat(kFffd, 2), Repeat(kFffd, 2)},
        {"U+FFFD and the last code point", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
         "\xEF\xBF\xBD\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         "a" + kFffd + kFffd + "b", "a" + kFffd + kFffd + "b"},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xC1\xBF", Repeat(kFffd, 7), Repeat(kFffd, 7)},
        {"surrogate", "\xED\xA0\x80", Repeat(kFffd, 3), Repeat(kFffd, 3)},
        {"above U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", Repeat(kFffd, 6), Repeat(kFffd, 6)},
        {"bytes that open nothing", "\xF8\xFF\xFE", Repeat(kFffd, 3), Repeat(kFffd, 3)},
        {"sequence cut by the next character", "\xE2\x82x\xF0\x9F\x98<",
         kFffd + "x" + kFffd + "&lt;", kFffd + "x" + kFffd + "&lt;"},
        {"sequence cut by the end", "ok\xF0\x9F\x98", "ok" + kFffd, "ok" + kFffd},
        {"well-formed multi-byte", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
    };
    for (const EscapeCase& c : cases)
    {
        EXPECT_EQ(XmlEscaped(c.input, XmlContext::Text), c.text) << c.fault;
        EXPECT_EQ(XmlEscaped(c.input, XmlContext::Attribute), c.attribute) << c.fault;
    }
}

TEST(XmlEscape, EveryCodePointIsKeptOrReplacedByItsRule)
{
    // The surrogates are included on purpose, although no valid UTF-8 encodes them.
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
    {
        const std::string encoded = testsupport::Utf8Of(c);
        const std::string escaped = XmlEscaped(encoded, XmlContext::Text);
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        // CR is exempt here because it survives as a character reference, chosen further down.
        const bool forbidden =
            (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
        std::string expected = encoded;
        if (surrogate)
            expected = Repeat(kFffd, 3); // not UTF-8: each byte is an ill-formed part
        else if (forbidden)
            expected = kFffd;
        else if (c == '&')
            expected = "&amp;";
        else if (c == '<')
            expected = "&lt;";
        else if (c == '>')
            expected = "&gt;";
        else if (c == '\r')
            expected = "&#13;";
        // Stops at the first mismatch, since one broken rule could otherwise report over a million
        // code points.
        if (escaped != expected)
        {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned long>(c);
            return;
        }
    }
}

// A piece's cut-off sequence is handed back and escaped with the next piece, so that any
// split gives the whole text's result.
TEST(XmlEscape, PiecesGiveWhatTheWholeTextGives)
{
    const std::string text = "a\xC3\xA4<\xE2\x82\xAC&\xF0\x9F\x98\x80\x01\xED\xA0\x80z\xE2\x82";
    for (const XmlContext context : {XmlContext::Text, XmlContext::Attribute})
    {
        const std::string whole = XmlEscaped(text, context);
        // Both ends are included, so each piece is empty once.
        for (std::size_t split = 0; split <= text.size(); ++split)
        {
            std::string out;
            const std::string first = text.substr(0, split);
            // `false` says more input follows; the result counts the trailing bytes left
            // unescaped. Split at 2, the first piece is "a" and C3: "a" is written, 1 is returned,
            // and the second piece starts with C3 A4.
            const std::size_t left = AppendXmlEscaped(out, first, context, false);
            // A cut-off sequence is at most three bytes of a four-byte one. Stopping here also
            // keeps a larger count out of the subtraction below.
            ASSERT_LE(left, 3u);
            const std::string second = first.substr(first.size() - left) + text.substr(split);
            // With `true` nothing may be held back, so the text's unfinished E2 82 has to become a
            // mark now.
            EXPECT_EQ(AppendXmlEscaped(out, second, context, true), 0u);
            EXPECT_EQ(out, whole) << "split at " << split;
        }
    }
}
