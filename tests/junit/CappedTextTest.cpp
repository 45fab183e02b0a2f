// Capped bodies: kept whole up to the cap, otherwise head, cut note and tail within the cap,
// never cut inside a character or an entity.
#include "junit/CappedText.h"
#include "junit/XmlEscape.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

using testreport::junit::CappedText;
using testreport::junit::CutNote;
using testreport::junit::XmlContext;
using testreport::junit::XmlEscaped;

namespace
{

std::string Written(CappedText& text)
{
    std::ostringstream out;
    const std::uint64_t written = text.WriteTo(out);
    EXPECT_EQ(written, out.str().size());
    return out.str();
}

// Escaped text whose only "&" open the entities the escaping writes, in well-formed UTF-8.
bool IsWholeEscapedText(const std::string& text)
{
    static const std::regex strayAmpersand("&(?!amp;|lt;|gt;|quot;|#13;)");
    return !std::regex_search(text, strayAmpersand) &&
           XmlEscaped(text, XmlContext::Text).find("\xEF\xBF\xBD") == std::string::npos;
}

} // namespace

TEST(CappedText, TextUpToTheCapIsKeptWhole)
{
    CappedText text(1000, "r.html");
    const std::string line = "INFO: 0123456789\n";
    std::string all;
    while (all.size() + line.size() <= 1000)
    {
        text.Append(line);
        all += line;
    }
    EXPECT_EQ(Written(text), all);
    EXPECT_EQ(text.Size(), all.size());
}

TEST(CappedText, LongerTextKeepsHeadAndTailAroundTheNoteWithinTheCap)
{
    const std::size_t cap = 4096;
    CappedText text(cap, "Suite - 2024-05-17 14-03-09.html");
    std::string all;
    for (int i = 0; i < 2000; ++i)
    {
        const std::string line = "line " + std::to_string(i) + "\n";
        text.Append(line);
        all += line;
    }
    const std::string out = Written(text);
    ASSERT_LE(out.size(), cap);

    // The note stands on a line of its own between whole lines.
    const std::size_t noteStart = out.find("\n[\xE2\x80\xA6 ");
    ASSERT_NE(noteStart, std::string::npos);
    const std::size_t noteEnd = out.find("]\n", noteStart);
    ASSERT_NE(noteEnd, std::string::npos);
    const std::string head = out.substr(0, noteStart + 1);
    const std::string tail = out.substr(noteEnd + 2);
    const std::uint64_t cut = all.size() - head.size() - tail.size();
    EXPECT_EQ(out.substr(noteStart + 1, noteEnd + 1 - (noteStart + 1)),
              CutNote(cut, "Suite - 2024-05-17 14-03-09.html"));
    // Whole lines on both sides, the first and the last of the text.
    EXPECT_EQ(all.substr(0, head.size()), head);
    EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
    EXPECT_EQ(head.back(), '\n');
    EXPECT_EQ(tail.substr(0, 5), "line ");
    EXPECT_GT(head.size(), cap / 4);
    EXPECT_GT(tail.size(), cap / 4);
}

// One long line of multi-byte characters and entities, appended in pieces of every size
// from 1 to 9 bytes: each cut lands between whole units.
TEST(CappedText, CutsNeverSplitACharacterOrAnEntity)
{
    const std::string unit = XmlEscaped("\xC3\xA4<\xF0\x9F\x98\x80\"&\r", XmlContext::Text);
    std::string all;
    for (int i = 0; i < 3000; ++i)
        all += unit;
    for (std::size_t piece = 1; piece <= 9; ++piece)
    {
        for (const std::size_t cap : {std::size_t{1000}, std::size_t{1001}, std::size_t{1003}})
        {
            CappedText text(cap, "r.html");
            // Pieces are whole units, as the collector appends them.
            for (std::size_t at = 0; at < all.size();)
            {
                std::size_t end = std::min(all.size(), at + piece);
                while (end < all.size() && ((all[end] & 0xC0) == 0x80 || all[end - 1] == '&' ||
                                            all.rfind('&', end - 1) > all.rfind(';', end - 1)))
                    ++end;
                text.Append(std::string_view(all).substr(at, end - at));
                at = end;
            }
            const std::string out = Written(text);
            EXPECT_LE(out.size(), cap);
            EXPECT_TRUE(IsWholeEscapedText(out)) << "piece " << piece << ", cap " << cap;
        }
    }
}

TEST(CappedText, ResetStartsAnEmptyTextWithTheNewCap)
{
    CappedText text(100, "r.html");
    text.Append(std::string(500, 'x'));
    text.Reset(1000);
    EXPECT_TRUE(text.Empty());
    text.Append(std::string(500, 'y'));
    EXPECT_EQ(Written(text), std::string(500, 'y'));
}
