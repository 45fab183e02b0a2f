// Metadata items: their entry texts, the META lines and the visible block, the suite name.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <string>

using namespace suitetest;
using Inspector = TestSuiteLogInspector;

namespace
{

// Adds metadata items to a fresh suite and compares both renderings, the META lines and the
// visible block, with texts put together by the two helpers below. Items gather in the suite in
// the order of the calls, so each test lists the entries it expects in that order. The site is
// declared before the suite because the suite's initialiser uses it, and members are initialised
// in the order of declaration.
class SuiteMetadata : public ::testing::Test
{
protected:
    SuiteSite m_Site;
    std::unique_ptr<CTestSuiteLog> m_Suite = m_Site.Make();
};

std::string MetaLines(const std::vector<std::string>& entries)
{
    std::string lines;
    for (const std::string& entry : entries)
        lines += "\t<META " + entry + " />\n";
    return lines;
}

// The opening DIV has no line break after it, so the first entry's tab follows on the same line.
// Entries "a" and "b" give the DIV tag, tab, a, BR and a line break, then tab, b, BR and a line
// break, then the closing tags.
std::string VisibleBlock(const std::vector<std::string>& entries)
{
    std::string block = "\n<DIV class='dm_display'>";
    for (const std::string& entry : entries)
        block += "\t" + entry + "<BR>\n";
    return block + "</DIV><BR>\n";
}

} // namespace

TEST_F(SuiteMetadata, NoItemsRenderAsEmptyTexts)
{
    EXPECT_EQ("", Inspector::GetMetaTags(*m_Suite));
    // Without items the DIV frame is missing as well, so the expected text is "" and not
    // VisibleBlock({}).
    EXPECT_EQ("", Inspector::DisplayMetaTags(*m_Suite, true));
    EXPECT_EQ("", Inspector::DisplayMetaTags(*m_Suite, false));
}

// The name is escaped (entities again included), the content is not; apostrophes of both are
// written as &#39; so that neither ends its attribute early.
TEST_F(SuiteMetadata, EntryTextsEscapeTheNameAndKeepTheContent)
{
    struct Case
    {
        std::string name;
        std::string content;
        std::string entry;
    };
    // Name and content differ most in the "&amp;" row: the name becomes "&amp;amp;", the content
    // stays. In the last row the explicit lengths 7 and 10 carry the embedded NUL into the
    // strings, and the entry ends at it: "cut" and "end" remain.
    const Case cases[] = {
        {"Suite-Name", "Hub tests", "name='Suite-Name' content='Hub tests'"},
        {"x<y", "1", "name='x&lt;y' content='1'"},
        {"a\"b", "<i>c</i>", "name='a&quot;b' content='<i>c</i>'"},
        {"", "", "name='' content=''"},
        {"a<b>&\"c\"", "x", "name='a&lt;b&gt;&amp;&quot;c&quot;' content='x'"},
        {"content", "a<b>", "name='content' content='a<b>'"},
        {"apostrophe", "it's", "name='apostrophe' content='it&#39;s'"},
        {"o'k", "''", "name='o&#39;k' content='&#39;&#39;'"},
        {"&amp;", "&amp; &lt;", "name='&amp;amp;' content='&amp; &lt;'"},
        {"multi\nline", "tab\there", "name='multi\nline' content='tab\there'"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "\xE2\x80\x93",
         "name='Gr\xC3\xBC\xC3\x9F"
         "e' content='\xE2\x80\x93'"},
        {std::string("cut\0off", 7), std::string("end\0hidden", 10), "name='cut' content='end'"},
    };
    // All rows go into one suite and are compared once at the end, which checks their order along
    // with their texts.
    std::vector<std::string> entries;
    for (const Case& c : cases)
    {
        m_Suite->AddMeta(c.name, c.content);
        entries.push_back(c.entry);
    }
    EXPECT_EQ(MetaLines(entries), Inspector::GetMetaTags(*m_Suite));
    EXPECT_EQ(VisibleBlock(entries), Inspector::DisplayMetaTags(*m_Suite, true));
    EXPECT_EQ("", Inspector::DisplayMetaTags(*m_Suite, false));
}

TEST_F(SuiteMetadata, RenderingsShowTheItemsOfTheExampleInOrder)
{
    m_Suite->AddMeta("Suite-Name", "Hub tests");
    m_Suite->AddMeta("x<y", "1");
    EXPECT_EQ("\t<META name='Suite-Name' content='Hub tests' />\n"
              "\t<META name='x&lt;y' content='1' />\n",
              Inspector::GetMetaTags(*m_Suite));
    EXPECT_EQ("\n<DIV class='dm_display'>\tname='Suite-Name' content='Hub tests'<BR>\n"
              "\tname='x&lt;y' content='1'<BR>\n</DIV><BR>\n",
              Inspector::DisplayMetaTags(*m_Suite, true));
}

TEST_F(SuiteMetadata, TheSameItemTwiceIsShownTwice)
{
    m_Suite->AddMeta("Key", "Value");
    m_Suite->AddMeta("Other", "1");
    m_Suite->AddMeta("Key", "Value");
    // The repeated item keeps its place after "Other"; equal items are neither merged nor moved
    // together.
    const std::vector<std::string> entries = {MetaEntry("Key", "Value"), MetaEntry("Other", "1"),
                                              MetaEntry("Key", "Value")};
    EXPECT_EQ(MetaLines(entries), Inspector::GetMetaTags(*m_Suite));
    EXPECT_EQ(VisibleBlock(entries), Inspector::DisplayMetaTags(*m_Suite, true));
}

TEST_F(SuiteMetadata, SetSuiteNameKeepsTheLastNameAndAddsAnItemEachTime)
{
    m_Suite->SetSuiteName("A");
    m_Suite->AddMeta("Between", "x");
    m_Suite->SetSuiteName("B's <b>");
    // The stored name is the raw text, apostrophe and markup included; escaping happens in the
    // entry alone.
    EXPECT_STREQ("B's <b>", Inspector::SuiteName(*m_Suite));
    // The earlier "A" stays in the list because items are only ever appended here. The expected
    // apostrophe is handed to MetaEntry in its written form &#39;, while <b> stays as it is in the
    // content.
    EXPECT_EQ(MetaLines({MetaEntry("Suite-Name", "A"), MetaEntry("Between", "x"),
                         MetaEntry("Suite-Name", "B&#39;s <b>")}),
              Inspector::GetMetaTags(*m_Suite));
}

TEST_F(SuiteMetadata, NullSuiteNameIsAbsentAndAddsAnItemWithEmptyContent)
{
    m_Suite->SetSuiteName("Earlier");
    m_Suite->SetSuiteName(nullptr);
    EXPECT_EQ(nullptr, Inspector::SuiteName(*m_Suite));
    // Null withdraws the name but not the item that the earlier call added, and its own item has
    // content='' instead of no content.
    EXPECT_EQ(MetaLines({MetaEntry("Suite-Name", "Earlier"), MetaEntry("Suite-Name", "")}),
              Inspector::GetMetaTags(*m_Suite));
}
