// The golden-file helpers: placeholders, the fragment head, and the unified diff that a
// failing whole-text comparison shows.
#include "support/Golden.h"
#include "support/GoldenMatch.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::FillPlaceholders;
using testsupport::UnifiedDiff;

TEST(Golden, PlaceholdersAreReplacedEverywhereAndValuesAreNotRescanned)
{
    // A placeholder with no entry in the list stays in the text as it is, so @Y@ survives here.
    EXPECT_EQ("a 1 b 1 c @Y@", FillPlaceholders("a @X@ b @X@ c @Y@", {{"@X@", "1"}}));
    // The value holds its own placeholder twice. Searching the inserted text again for the same
    // key would find it anew each time and not end, so the search has to go on behind the
    // insertion.
    EXPECT_EQ("@X@@X@", FillPlaceholders("@X@", {{"@X@", "@X@@X@"}}));
    // Entries do work on each other's results in list order: <@A@> becomes <@B@> by the first and
    // <2> by the second.
    EXPECT_EQ("<2>", FillPlaceholders("<@A@>", {{"@A@", "@B@"}, {"@B@", "2"}}));
}

TEST(Golden, FragmentHeadNamesTheTestOnOneLine)
{
    const std::string head = testsupport::FragmentHeadLine("T <1>");
    EXPECT_EQ(0u, head.find("<META charset=\"UTF-8\" /><STYLE type='text/css'>"));
    // The searched text is 15 characters long, so finding it at size - 15 means the head ends with
    // it. The test's name stands there unescaped.
    EXPECT_EQ(head.size() - 15, head.find("T <1><HR></DIV>"));
    EXPECT_EQ(std::string::npos, head.find('\n'));
}

TEST(Golden, UnifiedDiffShowsHunksWithThreeLinesOfContext)
{
    struct Case
    {
        const char* what;
        std::string expected;
        std::string actual;
        std::string diff;
    };
    const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    const Case cases[] = {
        {"equal texts", ten, ten, ""},
        {"one changed line", ten, "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
         "--- expected\n+++ actual\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
        {"changes far apart make two hunks", ten, "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n",
         "--- expected\n+++ actual\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n"
         "@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+ten\n"},
        {"changes near each other share a hunk", ten, "1\n2\nthree\n4\n5\n6\n7\n8\nnine\n10\n",
         "--- expected\n+++ actual\n@@ -1,10 +1,10 @@\n 1\n 2\n-3\n+three\n 4\n 5\n 6\n 7\n 8\n"
         "-9\n+nine\n 10\n"},
        {"added and removed lines", "a\nb\nc\n", "a\nc\nd\n",
         "--- expected\n+++ actual\n@@ -1,3 +1,3 @@\n a\n-b\n c\n+d\n"},
        {"into an empty text", "", "x\n", "--- expected\n+++ actual\n@@ -0,0 +1 @@\n+x\n"},
        {"a missing last line end", "a\nb\n", "a\nb",
         "--- expected\n+++ actual\n@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
        {"a carriage return shows", "a\n", "a\r\n",
         "--- expected\n+++ actual\n@@ -1 +1 @@\n-a\n+a\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.diff, UnifiedDiff(c.expected, c.actual)) << c.what;
}

TEST(Golden, SameTextFailsWithTheDiff)
{
    EXPECT_TRUE(testsupport::SameText("a\n", "a\n"));
    const ::testing::AssertionResult result = testsupport::SameText("a\n", "b\n");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string::npos, std::string(result.message()).find("@@ -1 +1 @@\n-a\n+b\n"));
}
