// The fragment file writer: message lines by status and style, escaping of the message,
// the wide form, the file's layout, flushing, Open and Close, and the failed-record rule.
#include "testlog/TestLogSupport.h"

#include <testreport/TestLog.h>
#include <testreport/TestStatus.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using testlogtest::ExpectStreamFailure;
using testlogtest::FragmentFolder;
using testsupport::OnDisk;

namespace
{

// Writes one message into a fresh record and returns the whole fragment file.
std::string FragmentOf(const FragmentFolder& folder, const std::string& file, TEST_STATUS status,
                       const char* message, const char* style)
{
    CTestLog log("T", folder.path(file).c_str(), 1);
    // GenerateTempHeader is not called, so the file holds the message line and nothing before it.
    log.Open();
    log.Write(status, message, style);
    log.Close();
    return folder.read(file);
}

std::string FragmentOf(const FragmentFolder& folder, const std::string& file, TEST_STATUS status,
                       const wchar_t* message, const wchar_t* style)
{
    // The same steps for wide text. The type of the message pointer chooses between the two
    // overloads, which lets ExpectMessageLines serve narrow and wide tables alike.
    CTestLog log("T", folder.path(file).c_str(), 1);
    log.Open();
    log.Write(status, message, style);
    log.Close();
    return folder.read(file);
}

std::string FailLine(const std::string& content)
{
    // The content goes in as it is, so callers pass text that is already escaped, such as a&lt;b
    // for the message a<b.
    return "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>" + content +
           "</DIV></DIV>\n";
}

std::string InfoLine(const std::string& content)
{
    // An info line has no class, and there is no blank after the first DIV either, unlike the line
    // of a status without a label of its own.
    return "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>" + content + "</DIV></DIV>\n";
}

// Writes each case's message into a fragment of its own and compares the whole file with
// the case's line.
template <class Cases>
void ExpectMessageLines(const Cases& cases)
{
    FragmentFolder folder;
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Open appends to an existing file, so each row needs a file name of its own; otherwise
        // the second row would read the first row's line as well.
        const std::string file = "row" + std::to_string(++row) + ".html";
        // The line in the table carries no line end; it is added here, and OnDisk then gives the
        // text the form it has in the file, with \r\n for \n on Windows.
        EXPECT_EQ(FragmentOf(folder, file, c.status, c.message, c.style),
                  OnDisk(std::string(c.line) + "\n"));
    }
}

} // namespace

TEST(FragmentWriter, MessageLineFollowsTheStatusAndStyle)
{
    const struct
    {
        const char* what;
        TEST_STATUS status;
        const char* message;
        const char* style;
        const char* line;
    } cases[] = {
        {"fail", TS_FAIL, "x", nullptr,
         "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>x</DIV></DIV>"},
        {"fail with style", TS_FAIL, "x", "color: blue",
         "<DIV class='err_log' style='color: blue'><DIV class='label'>FAIL</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"fail info", TS_FAIL_INFO, "x", nullptr,
         "<DIV class='err_log'><DIV class='label'>INFO</DIV><DIV class='content'>x</DIV></DIV>"},
        {"fail info with style", TS_FAIL_INFO, "x", "s",
         "<DIV class='err_log' style='s'><DIV class='label'>INFO</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"abort", TS_ABORT, "x", nullptr,
         "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>x</DIV></DIV>"},
        {"abort with style", TS_ABORT, "x", "s",
         "<DIV class='err_log' style='s'><DIV class='label'>ABORT</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"warning", TS_WARNING, "x", nullptr,
         "<DIV class='warn_log'><DIV class='label'>WARNING</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"warning with style", TS_WARNING, "x", "s",
         "<DIV class='warn_log' style='s'><DIV class='label'>WARNING</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"unknown", TS_UNKNOWN, "x", nullptr,
         "<DIV class='unexpected_log'><DIV class='label'>&lt;UNKNOWN&gt;</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"unknown with style", TS_UNKNOWN, "x", "s",
         "<DIV class='unexpected_log' style='s'><DIV class='label'>&lt;UNKNOWN&gt;</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"info has no blank after DIV", TS_INFO, "a&b", nullptr,
         "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>a&amp;b</DIV></DIV>"},
        {"info with style", TS_INFO, "x", "s",
         "<DIV style='s'><DIV class='label'>INFO</DIV><DIV class='content'>x</DIV></DIV>"},
        {"pass keeps the blank", TS_PASS, "x", nullptr,
         "<DIV ><DIV class='label'>???"
         "</DIV><DIV class='content'>x</DIV></DIV>"},
        {"pass with style has two blanks", TS_PASS, "x", "s",
         "<DIV  style='s'><DIV class='label'>???"
         "</DIV><DIV class='content'>x</DIV></DIV>"},
        {"fail | warning", TS_FAIL | TS_WARNING, "x", nullptr,
         "<DIV ><DIV class='label'>???"
         "</DIV><DIV class='content'>x</DIV></DIV>"},
        {"info | abort", TS_INFO | TS_ABORT, "x", nullptr,
         "<DIV ><DIV class='label'>???"
         "</DIV><DIV class='content'>x</DIV></DIV>"},
        {"pass | info", TS_PASS | TS_INFO, "x", "s",
         "<DIV  style='s'><DIV class='label'>???"
         "</DIV><DIV class='content'>x</DIV></DIV>"},
        {"fail info | fail", TS_FAIL_INFO | TS_FAIL, "x", nullptr,
         "<DIV ><DIV class='label'>???"
         "</DIV><DIV class='content'>x</DIV></DIV>"},
        {"unnamed bit", static_cast<TEST_STATUS>(0x00000100), "x", nullptr,
         "<DIV ><DIV class='label'>???"
         "</DIV><DIV class='content'>x</DIV></DIV>"},
        {"empty style keeps the attribute", TS_FAIL, "x", "",
         "<DIV class='err_log' style=''><DIV class='label'>FAIL</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"empty style on info", TS_INFO, "x", "",
         "<DIV style=''><DIV class='label'>INFO</DIV><DIV class='content'>x</DIV></DIV>"},
        {"style is not escaped", TS_WARNING, "x", "a&b<c>\"d\"",
         "<DIV class='warn_log' style='a&b<c>\"d\"'><DIV class='label'>WARNING</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"apostrophes of the style become entities", TS_FAIL, "x", "font-family: 'Courier New'",
         "<DIV class='err_log' style='font-family: &#39;Courier New&#39;'><DIV "
         "class='label'>FAIL</DIV><DIV class='content'>x</DIV></DIV>"},
        {"empty message", TS_FAIL, "", nullptr,
         "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'></DIV></DIV>"},
        {"null message writes an empty message", TS_WARNING, nullptr, "s",
         "<DIV class='warn_log' style='s'><DIV class='label'>WARNING</DIV><DIV "
         "class='content'></DIV></DIV>"},
    };
    ExpectMessageLines(cases);
}

TEST(FragmentWriter, MessageIsEscapedInOnePassAndNothingElseChanges)
{
    // Each character of the message is looked at once. Replacing one character after the other
    // over the whole text could go wrong by order: if < were done before &, a<b would first become
    // a&lt;b and then a&amp;lt;b. An entity already in the message counts as plain text, so &amp;
    // turns into &amp;amp; and the reader sees what was written. Apostrophes stay, since the
    // content is not inside an attribute, and bytes above 127 are copied even where they are not
    // valid UTF-8, as with \xFF\x80.
    const struct
    {
        const char* what;
        const char* message;
        // The expected text between the tags of the content DIV; FailLine puts the rest of the
        // line around it.
        const char* content;
    } cases[] = {
        {"all four characters", "a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"entities are escaped again", "&amp;", "&amp;amp;"},
        {"escaped entities twice", "&lt;&gt;&quot;", "&amp;lt;&amp;gt;&amp;quot;"},
        {"only escaped characters", "<<>>&&\"\"", "&lt;&lt;&gt;&gt;&amp;&amp;&quot;&quot;"},
        {"escaped characters at both ends", "<middle>", "&lt;middle&gt;"},
        {"single ampersand", "&", "&amp;"},
        {"apostrophe is kept", "it's 'quoted'", "it's 'quoted'"},
        {"bytes above 127 are copied", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xFF\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xFF\x80"},
        {"control characters are copied", "a\tb\x01\x1B\x7F", "a\tb\x01\x1B\x7F"},
        {"nothing to escape", "plain text, 100% ok; =#!", "plain text, 100% ok; =#!"},
        {"markup in a message", "<DIV class='x'>&nbsp;</DIV>",
         "&lt;DIV class='x'&gt;&amp;nbsp;&lt;/DIV&gt;"},
    };
    FragmentFolder folder;
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string file = "row" + std::to_string(++row) + ".html";
        EXPECT_EQ(FragmentOf(folder, file, TS_FAIL, c.message, nullptr),
                  OnDisk(FailLine(c.content)));
    }
}

TEST(FragmentWriter, MultiLineMessageKeepsItsLineBreaks)
{
    FragmentFolder folder;
    // Line breaks are neither escaped nor turned into markup, so one message can cover several
    // lines of the file. After the final break of "third\n" the closing tags stand on a line of
    // their own. On Windows the breaks inside the message get their \r as well, which is why
    // OnDisk goes over the whole text.
    EXPECT_EQ(FragmentOf(folder, "lines.html", TS_INFO, "first <1>\nsecond\n\nthird\n", nullptr),
              OnDisk("<DIV><DIV class='label'>INFO</DIV><DIV class='content'>first "
                     "&lt;1&gt;\nsecond\n\nthird\n</DIV></DIV>\n"));
}

TEST(FragmentWriter, WideMessageAndStyleAreWrittenAsUtf8)
{
    const struct
    {
        const char* what;
        TEST_STATUS status;
        const wchar_t* message;
        const wchar_t* style;
        const char* line;
    } cases[] = {
        {"ascii without style", TS_FAIL, L"x", nullptr,
         "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>x</DIV></DIV>"},
        {"escaped like the narrow form", TS_INFO, L"a<b>&\"c\"", nullptr,
         "<DIV><DIV class='label'>INFO</DIV><DIV "
         "class='content'>a&lt;b&gt;&amp;&quot;c&quot;</DIV></DIV>"},
        {"non-ASCII message and style", TS_WARNING, L"caf\u00E9 \u20AC \U0001F600",
         L"font-family: \u00E9",
         "<DIV class='warn_log' style='font-family: \xC3\xA9'><DIV "
         "class='label'>WARNING</DIV><DIV class='content'>caf\xC3\xA9 "
         "\xE2\x82\xAC \xF0\x9F\x98\x80</DIV></DIV>"},
        {"empty style keeps the attribute", TS_PASS, L"x", L"",
         "<DIV  style=''><DIV class='label'>???"
         "</DIV><DIV class='content'>x</DIV></DIV>"},
        {"apostrophes of the style become entities", TS_FAIL, L"x", L"a: 'b'",
         "<DIV class='err_log' style='a: &#39;b&#39;'><DIV class='label'>FAIL</DIV><DIV "
         "class='content'>x</DIV></DIV>"},
        {"null message writes an empty message", TS_FAIL, nullptr, nullptr,
         "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'></DIV></DIV>"},
        {"empty message", TS_UNKNOWN, L"", nullptr,
         "<DIV class='unexpected_log'><DIV class='label'>&lt;UNKNOWN&gt;</DIV><DIV "
         "class='content'></DIV></DIV>"},
    };
    ExpectMessageLines(cases);
}

TEST(FragmentWriter, WideMessageWithAnUnpairedSurrogateGetsAReplacementCharacter)
{
    // Built from single values because a literal may not name a lone surrogate. 0xD800 opens a
    // pair, but L'b' cannot complete it; the 0 ends the message.
    const wchar_t message[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    FragmentFolder folder;
    // EF BF BD is U+FFFD in UTF-8. The b after the bad unit must survive, so only the surrogate
    // itself is replaced. The literal is split because b is a hex digit and would otherwise be
    // read as part of \xBD.
    EXPECT_EQ(FragmentOf(folder, "surrogate.html", TS_FAIL, message, nullptr),
              OnDisk(FailLine("a\xEF\xBF\xBD"
                              "b")));
}

TEST(FragmentWriter, WholeFragmentIsTheHeadThenOneLinePerWriteInOrder)
{
    FragmentFolder folder;
    CTestLog log("Voltage <check>", folder.path("Test.1.html").c_str(), 1);
    log.Open();
    // The head is a step of its own that Open does not do, and it has to come before the first
    // Write to stand at the top of the file.
    log.GenerateTempHeader();
    log.Write(TS_INFO, "start");
    log.Write(TS_WARNING, "low & slow", "color: orange");
    // Narrow and wide writes may be mixed in one file: this one adds the three bytes E2 89 A0 for
    // its sign, in its place between the narrow lines. Without a style argument no style attribute
    // is written.
    log.Write(TS_FAIL, L"3 \u2260 4");
    log.Write(TS_PASS, "two\nlines");
    log.Write(TS_UNKNOWN, "");
    log.Close();

    // Every piece ends with its own \n. The message "two\nlines" therefore takes two lines of the
    // file although it is a single Write.
    const std::string expected =
        testlogtest::FragmentHead("Voltage <check>") +
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>start</DIV></DIV>\n" +
        "<DIV class='warn_log' style='color: orange'><DIV class='label'>WARNING</DIV><DIV "
        "class='content'>low &amp; slow</DIV></DIV>\n" +
        "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>3 \xE2\x89\xA0 "
        "4</DIV></DIV>\n" +
        "<DIV ><DIV class='label'>???"
        "</DIV><DIV class='content'>two\nlines</DIV></DIV>\n" +
        "<DIV class='unexpected_log'><DIV class='label'>&lt;UNKNOWN&gt;</DIV><DIV "
        "class='content'></DIV></DIV>\n";
    EXPECT_EQ(folder.read("Test.1.html"), OnDisk(expected));
}

TEST(FragmentWriter, WriteChangesNoCounterAndNotTheStatus)
{
    FragmentFolder folder;
    CTestLog log("T", folder.path("counts.html").c_str(), 1);
    log.Open();
    for (TEST_STATUS status : {TS_FAIL, TS_ABORT, TS_WARNING, TS_INFO, TS_UNKNOWN, TS_FAIL_INFO})
        log.Write(status, "x");
    // A new record starts at TS_PASS with counts of zero, and writing failure lines leaves both as
    // they were. A caller that wants a failure counted has to do more than write it.
    EXPECT_EQ(log.TestStatus(), TS_PASS);
    EXPECT_EQ(log.AbortCount(), 0u);
    EXPECT_EQ(log.FailureCount(), 0u);
    EXPECT_EQ(log.WarningCount(), 0u);
    EXPECT_EQ(log.InfoCount(), 0u);
    EXPECT_EQ(log.UnknownCount(), 0u);
}

TEST(FragmentWriter, EachWriteIsFlushedWhileTheRecordIsOpen)
{
    FragmentFolder folder;
    CTestLog log("T", folder.path("flush.html").c_str(), 1);
    log.Open();
    // Open has already created the file but put nothing in it.
    EXPECT_EQ(folder.read("flush.html"), "");

    log.GenerateTempHeader();
    const std::string head = testlogtest::FragmentHead("T");
    // The file is read here while the record still holds it open, so text left in the stream's
    // buffer would be missing. The same check after each Write shows that a test that crashes
    // later still leaves its lines on disk.
    EXPECT_EQ(folder.read("flush.html"), OnDisk(head));

    log.Write(TS_INFO, "one");
    EXPECT_EQ(folder.read("flush.html"), OnDisk(head + InfoLine("one")));

    log.Write(TS_FAIL, "two");
    EXPECT_EQ(folder.read("flush.html"), OnDisk(head + InfoLine("one") + FailLine("two")));
    // Rules out that the lines arrived only because the record closed its file between the writes.
    EXPECT_TRUE(log.IsOpen());
}

TEST(FragmentWriter, OpenAppendsToWhatTheFileAlreadyHolds)
{
    FragmentFolder folder;
    {
        // Binary mode keeps the \n as a single byte on Windows too, which is why the expected text
        // below passes only the record's own line through OnDisk. The inner block closes this
        // stream before the record opens the file.
        std::ofstream earlier(folder.path("append.html"), std::ios::binary);
        earlier << "earlier content\n";
    }
    CTestLog log("T", folder.path("append.html").c_str(), 1);
    log.Open();
    EXPECT_TRUE(log.IsOpen());
    log.Write(TS_INFO, "one");
    log.Close();
    EXPECT_EQ(folder.read("append.html"), "earlier content\n" + OnDisk(InfoLine("one")));
}

TEST(FragmentWriter, OpenTwiceReopensAndKeepsTheFirstLines)
{
    FragmentFolder folder;
    CTestLog log("T", folder.path("twice.html").c_str(), 1);
    log.Open();
    log.Write(TS_INFO, "one");
    // There is no Close in between. The second Open must append like the first one; truncating the
    // file would lose the line "one".
    log.Open();
    EXPECT_TRUE(log.IsOpen());
    log.Write(TS_INFO, "two");
    log.Close();
    EXPECT_EQ(folder.read("twice.html"), OnDisk(InfoLine("one") + InfoLine("two")));
}

TEST(FragmentWriter, OpenUsesThePathSetLastButTheOpenFileStays)
{
    FragmentFolder folder;
    CTestLog log("T", folder.path("first.html").c_str(), 1);
    log.Open();
    // Setting a name only stores the path for the next Open. The stream stays on first.html, so
    // the next line still lands there and second.html does not even exist yet.
    log.TestFileName(folder.path("second.html").c_str());
    log.Write(TS_INFO, "one");
    EXPECT_FALSE(folder.exists("second.html"));
    // This Open leaves the first file and moves to the new path, which needs no Close before it.
    // From here on first.html gets no more lines.
    log.Open();
    log.Write(TS_INFO, "two");
    log.Close();
    EXPECT_EQ(folder.read("first.html"), OnDisk(InfoLine("one")));
    EXPECT_EQ(folder.read("second.html"), OnDisk(InfoLine("two")));
}

TEST(FragmentWriter, CloseOnAClosedRecordDoesNothing)
{
    FragmentFolder folder;
    CTestLog never("T", folder.path("never.html").c_str(), 1);
    // Closing a record that was not opened neither throws nor creates its file.
    EXPECT_NO_THROW(never.Close());
    EXPECT_FALSE(never.IsOpen());
    EXPECT_FALSE(folder.exists("never.html"));

    CTestLog log("T", folder.path("closed.html").c_str(), 1);
    log.Open();
    log.Write(TS_INFO, "one");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_NO_THROW(log.Close());
    EXPECT_FALSE(log.IsOpen());
    // Neither Close made the record fail: it writes again after a new Open.
    log.Open();
    log.Write(TS_INFO, "two");
    log.Close();
    EXPECT_EQ(folder.read("closed.html"), OnDisk(InfoLine("one") + InfoLine("two")));
}

TEST(FragmentWriter, WriteWithoutAnOpenFileFailsAndTheRecordWritesNothingMore)
{
    const struct
    {
        const char* what;
        // Whether the file exists and holds the line "one" before the failing write; a closed
        // record must fail just as one that was not opened.
        bool openAndCloseFirst;
    } cases[] = {
        {"never opened", false},
        {"opened and closed", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FragmentFolder folder;
        const std::string path = folder.path("closed.html");
        CTestLog log("T", path.c_str(), 1);
        if (c.openAndCloseFirst)
        {
            log.Open();
            log.Write(TS_INFO, "one");
            log.Close();
        }
        // Only this first write reports the problem, with a text built from the record's path. It
        // also marks the record as failed, and that mark decides the behaviour of the calls below.
        ExpectStreamFailure([&] { log.Write(TS_FAIL, "lost"); }, testlogtest::NoFileText(path));
        EXPECT_FALSE(log.IsOpen());

        // The failed record stays silent: no exception, no line, even once open again.
        EXPECT_NO_THROW(log.Write(TS_FAIL, "silent"));
        EXPECT_NO_THROW(log.Write(TS_FAIL, L"silent"));
        // Open still works on a failed record and creates the file if needed, so IsOpen is true
        // although writes and the head are dropped. A caller cannot tell from IsOpen whether its
        // lines are kept.
        log.Open();
        EXPECT_TRUE(log.IsOpen());
        EXPECT_NO_THROW(log.Write(TS_FAIL, "silent"));
        EXPECT_NO_THROW(log.GenerateTempHeader());
        log.Close();
        EXPECT_FALSE(log.IsOpen());
        // A line written before the failure remains. In the other case the file exists only
        // because of the Open above, and it is empty.
        EXPECT_EQ(folder.read("closed.html"),
                  c.openAndCloseFirst ? OnDisk(InfoLine("one")) : std::string());
    }
}

TEST(FragmentWriter, WideWriteWithoutAnOpenFileFailsLikeTheNarrowForm)
{
    FragmentFolder folder;
    const std::string path = folder.path("wide.html");
    CTestLog log("T", path.c_str(), 1);
    // The failure and its text are the same as in the narrow form, and the mark it leaves silences
    // the wide writes after the later Open.
    ExpectStreamFailure([&] { log.Write(TS_FAIL, L"lost", L"color: red"); },
                        testlogtest::NoFileText(path));
    log.Open();
    EXPECT_NO_THROW(log.Write(TS_FAIL, L"silent"));
    log.Close();
    EXPECT_EQ(folder.read("wide.html"), "");
}

TEST(FragmentWriter, OpenInAMissingDirectoryFailsAndTheRecordWritesNothingMore)
{
    FragmentFolder folder;
    // The missing part is the folder, not the file: Open creates a file that does not exist, but
    // no directory above it.
    const std::string missing = (folder.dir() / "no such folder" / "Test.1.html").string();
    CTestLog log("T", missing.c_str(), 1);
    ExpectStreamFailure([&] { log.Open(); }, testlogtest::OpenFailureText(missing));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(folder.dir() / "no such folder"));

    // A later Open on a good path succeeds, but the record stays failed.
    EXPECT_NO_THROW(log.Write(TS_FAIL, "silent"));
    log.TestFileName(folder.path("good.html").c_str());
    log.Open();
    EXPECT_TRUE(log.IsOpen());
    EXPECT_NO_THROW(log.Write(TS_FAIL, "silent"));
    EXPECT_NO_THROW(log.GenerateTempHeader());
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    // The file was created by the second Open; its being empty shows that neither the message nor
    // the head got through.
    EXPECT_EQ(folder.read("good.html"), "");
}

TEST(FragmentWriter, FailedOpenWhileOpenDropsTheOldHandle)
{
    FragmentFolder folder;
    CTestLog log("T", folder.path("first.html").c_str(), 1);
    log.Open();
    log.Write(TS_INFO, "one");
    const std::string missing = (folder.dir() / "missing" / "second.html").string();
    log.TestFileName(missing.c_str());
    // The record gives up its current file before it tries the new path, so after the failure it
    // has no open file at all instead of going on with the old one.
    ExpectStreamFailure([&] { log.Open(); }, testlogtest::OpenFailureText(missing));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_NO_THROW(log.Close());
    // What was written before the failed Open is already on disk and stays complete.
    EXPECT_EQ(folder.read("first.html"), OnDisk(InfoLine("one")));
}
