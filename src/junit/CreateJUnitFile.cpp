// CTestSuiteLog::CreateJUnitFile: gathers what the JUnit file shows of the suite and writes
// it beside the HTML report.
#include <testreport/TestSuiteLog.h>

#include "junit/JUnitWriter.h"
#include "platform/platform.h"
#include "suitelog/RunLayout.h"

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace platform = testreport::platform;

namespace
{

constexpr std::size_t kOutputBufferSize = 64 * 1024;

std::string TextOf(const CSafeString& text)
{
    return std::string(std::string_view(text));
}

// Undoes "&#39;" and, where `markup` is set, HtmlEscape's four entities.
std::string Unescaped(std::string_view text, bool markup)
{
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&#39;", '\''}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string out;
    for (std::size_t i = 0; i < text.size();)
    {
        bool replaced = false;
        if (text[i] == '&')
        {
            for (const auto& [entity, c] : kEntities)
            {
                if ((markup || c == '\'') && text.substr(i, entity.size()) == entity)
                {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// A metadata entry "name='N' content='C'" back as its name and content: the name had
// HtmlEscape and both had their apostrophes escaped, so neither holds an apostrophe.
std::pair<std::string, std::string> MetaItem(std::string_view entry)
{
    constexpr std::string_view kName = "name='";
    constexpr std::string_view kContent = "' content='";
    const std::size_t split = entry.find(kContent);
    if (entry.substr(0, kName.size()) != kName || split == std::string_view::npos)
        return {std::string(entry), std::string()};
    std::string_view content = entry.substr(split + kContent.size());
    if (!content.empty() && content.back() == '\'')
        content.remove_suffix(1);
    return {Unescaped(entry.substr(kName.size(), split - kName.size()), true),
            Unescaped(content, false)};
}

// "2024-05-17 14-03-09" as "2024-05-17T14:03:09"; empty when the stamp has another form.
std::string IsoTimestamp(std::string stamp)
{
    if (stamp.size() != 19 || stamp[10] != ' ' || stamp[13] != '-' || stamp[16] != '-')
        return {};
    stamp[10] = 'T';
    stamp[13] = ':';
    stamp[16] = ':';
    return stamp;
}

} // namespace

CSafeString CTestSuiteLog::CreateJUnitFile() const
{
    testreport::junit::JUnitSuite suite;
    suite.name = TextOf(m_SuiteName);
    if (suite.name.find_first_not_of(" \t\r\n") == std::string::npos)
        suite.name = TextOf(m_LogFileNameStem);
    suite.timestamp = IsoTimestamp(TextOf(m_LogFileNameDateStamp));
    suite.hostname = platform::ComputerName();
    if (suite.hostname.empty())
        suite.hostname = "localhost";
    suite.reportFileName = testreport::layout::ReportFileName(m_LogFileName);
    for (const CSafeString& entry : *m_MetaTags)
        suite.properties.push_back(MetaItem(std::string_view(entry)));
    suite.properties.emplace_back("APPLICATION", TextOf(m_ApplicationName));
    suite.properties.emplace_back("OPERATING SYSTEM", TextOf(m_OSVersion));
    suite.properties.emplace_back("OPERATOR", platform::UserName());
    if (m_DUTInfoExists)
    {
        const std::pair<const char*, const CSafeString*> dut[] = {
            {"TEST ID NUMBER (TID)", &m_DUTInfoTID},
            {"TEST-BED", &m_DUTInfoTestBed},
            {"ROOM NUMBER", &m_DUTInfoRoomNumber},
            {"COMMENTS", &m_DUTInfoComments},
        };
        for (const auto& [label, text] : dut)
        {
            if (!text->empty())
                suite.properties.emplace_back(label, TextOf(*text));
        }
    }
    suite.properties.emplace_back("REPORT FILE", suite.reportFileName);
    suite.records = m_Tests.get();

    const std::string path = TextOf(GetJUnitFilePath());

    // Binary: the file's bytes, and so its size caps, are the same on every platform. The
    // buffer outlives the stream, which still writes through it when an exception ends it.
    const auto buffer = std::make_unique<char[]>(kOutputBufferSize);
    std::ofstream out;
    out.exceptions(std::ios::failbit | std::ios::badbit);
    out.rdbuf()->pubsetbuf(buffer.get(), kOutputBufferSize);
    out.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    testreport::junit::WriteJUnitFile(out, suite);
    out.flush();
    out.exceptions(std::ios::goodbit);
    out.close();
    return CSafeString(basic_sv_wrap<char>(path.c_str()));
}
