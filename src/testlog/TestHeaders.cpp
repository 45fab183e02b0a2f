// The two headers of a test: the fragment head and the report header line.
#include <testreport/TestLog.h>

#include "testlog/FragmentHead.h"
#include "testlog/HtmlEscape.h"
#include "testlog/StreamFailure.h"
#include "testlog/Verdict.h"

#include <cerrno>
#include <ios>
#include <string>
#include <string_view>

using testreport::ThrowStdioFailure;
using testreport::ThrowStreamFailure;
using testreport::Verdict;

namespace
{

// The badge's class by verdict; its words are the verdict's text.
std::string_view BadgeClass(Verdict verdict) noexcept
{
    switch (verdict)
    {
    case Verdict::None:
        break;
    case Verdict::Passed:
        return "test-pass";
    case Verdict::Failed:
    case Verdict::Aborted:
        return "test-fail";
    case Verdict::Skipped:
        return "test-skip";
    case Verdict::NotKnown:
        return "test-unknown";
    }
    return {};
}

// The look of a badge that the report's style sheet does not hold, given in the badge
// itself: the style sheet stays the same in every report.
std::string_view BadgeStyle(Verdict verdict) noexcept
{
    switch (verdict)
    {
    case Verdict::None:
    case Verdict::Passed:
    case Verdict::Failed:
    case Verdict::Aborted:
        break;
    case Verdict::Skipped:
        return "float: right; border-left: ridge 2px #FFFDD; min-width: 6em; "
               "background-color: #C0C0C0;";
    case Verdict::NotKnown:
        return "float: right; border-left: ridge 2px #FFFDD; min-width: 6em; "
               "background-color: #FFFF88;";
    }
    return {};
}

// The reason of a skip as the badge's title: escaped as a name is, its apostrophes as
// "&#39;" inside the apostrophe-delimited attribute, and its line breaks as blanks, since
// the header is one line.
std::string BadgeTitle(std::string_view reason)
{
    std::string oneLine(reason);
    for (char& c : oneLine)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string title;
    testreport::AppendWithEscapedApostrophes(title, testreport::HtmlEscape(oneLine));
    return title;
}

} // namespace

// Takes no lock: the fragment head is written by the record's own thread before its
// first message.
void CTestLog::GenerateTempHeader()
{
    if (m_FileFailed)
        return;
    try
    {
        std::FILE* const file = OpenFile();
        if (!file)
            ThrowStreamFailure("Internal Error: cannot write to temp file " +
                               std::string(std::string_view(m_TestFileName)) + ".");
        std::string head(testreport::kFragmentHeadPrefix);
        // The head is one line: the report leaves out that line only, so a line break of
        // the name would let the rest of it into the report as markup.
        for (const char c : std::string_view(m_TestName))
            head.push_back(c == '\r' || c == '\n' ? ' ' : c);
        head.append("<HR></DIV>\n");
        if (std::fputs(head.c_str(), file) == EOF)
            ThrowStdioFailure("Internal Error: Couldn't write header to temp file. (error code: ",
                              file, errno, std::string_view(m_TestFileName));
        if (std::fflush(file) == EOF)
            ThrowStdioFailure("Internal Error: Couldn't flush header to temp file. (error code: ",
                              file, errno, std::string_view(m_TestFileName));
    }
    catch (const std::ios_base::failure&)
    {
        m_FileFailed = true;
        throw;
    }
}

std::ofstream& CTestLog::OutputTestHeader(std::ofstream& report,
                                          const char* nextFailureAnchor) const
{
    std::string line = "<DIV id='test-header'>";
    const std::string escapedName = testreport::HtmlEscape(std::string_view(m_TestName));
    const Verdict verdict = testreport::VerdictOf(*this);
    if (verdict == Verdict::None)
    {
        line += escapedName;
    }
    else
    {
        const bool linksOnward = m_PointsToFailedTest && nextFailureAnchor;
        line += "<A  name='";
        line += std::string_view(m_Anchor);
        line += "'>";
        if (linksOnward)
        {
            line += "<A href='#";
            line += nextFailureAnchor;
            line += "'>";
        }
        line += escapedName;
        line += "</A>";
        if (linksOnward)
            line += "</A>";
        line += "<DIV class='";
        line += BadgeClass(verdict);
        if (const std::string_view style = BadgeStyle(verdict); !style.empty())
        {
            line += "' style='";
            line += style;
        }
        const char* const reason = verdict == Verdict::Skipped ? SkipReason() : nullptr;
        if (reason && *reason)
        {
            line += "' title='";
            line += BadgeTitle(reason);
        }
        line += "'>";
        line += testreport::VerdictText(verdict);
        line += "</DIV>";
    }
    line += "</DIV>";
    report << line << '\n';
    return report;
}
