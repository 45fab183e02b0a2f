// The JUnit file: a plan of the cases from the records' state, then one pass over the
// fragments that writes each case as it is read, within the file's size cap.
#include "junit/JUnitWriter.h"

#include "junit/CaseCollector.h"
#include "junit/FragmentMessages.h"
#include "junit/XmlEscape.h"
#include "testlog/Verdict.h"

#include <testreport/TestStatus.h>

#include <baseutil/Utf8.h>

#include <algorithm>
#include <fstream>
#include <ios>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace testreport::junit
{

namespace
{

// What a record becomes in the file. A test's case follows its verdict, as its badge does; a
// section is a case only when it counted aborts or failures.
enum class CaseVerdict
{
    Pass,
    Skipped,  // <skipped message="reason"/>: neither passed nor failed
    Failure,  // <failure type="FAIL">
    Error,    // <error type="ABORT">
    Section,  // a section that counted aborts or failures: <error type="SECTION">
    NotKnown, // a recovered test whose verdict is not known: <error type="NOT-KNOWN">
    None,     // a section that is no case: its lines go to the suite's system-out only
};

struct PlannedCase
{
    CaseVerdict verdict = CaseVerdict::None;
    std::string className; // escaped
    std::string name;      // escaped, unique among the cases of its class
    std::uint64_t milliseconds = 0;
    bool abortedByUser = false;
};

// Cuts escaped text, which is well-formed UTF-8, after `chars` characters (an entity is
// one), marking the cut with "…".
void LimitCharacters(std::string& escaped, std::size_t chars)
{
    std::size_t at = 0;
    for (std::size_t count = 0; at < escaped.size(); ++count)
    {
        if (count == chars)
        {
            escaped.resize(at);
            escaped += "\xE2\x80\xA6";
            return;
        }
        if (escaped[at] == '&')
            at = std::min(escaped.size(), escaped.find(';', at) + 1);
        else
            at = baseutil::AdvanceUtf8(escaped, at, 1);
    }
}

std::string EscapedAttribute(std::string_view text, std::size_t chars)
{
    std::string escaped = XmlEscaped(text, XmlContext::Attribute);
    LimitCharacters(escaped, chars);
    return escaped;
}

// A name as consumers compare it: line breaks and tabs as blanks, no blanks around it (one
// of the GitHub actions trims every name).
std::string EscapedName(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    const std::size_t first = text.find_first_not_of(" \v\f");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \v\f");
    return EscapedAttribute(std::string_view(text).substr(first, last - first + 1),
                            kAttributeChars);
}

CaseVerdict CaseVerdictOf(const CTestLog& record)
{
    switch (VerdictOf(record))
    {
    case Verdict::None:
    {
        const std::uint64_t counted =
            std::uint64_t{record.AbortCount()} + std::uint64_t{record.FailureCount()};
        return counted != 0 ? CaseVerdict::Section : CaseVerdict::None;
    }
    case Verdict::Passed:
        return CaseVerdict::Pass;
    case Verdict::Skipped:
        return CaseVerdict::Skipped;
    case Verdict::Failed:
        return CaseVerdict::Failure;
    case Verdict::Aborted:
        return CaseVerdict::Error;
    case Verdict::NotKnown:
        return CaseVerdict::NotKnown;
    }
    return CaseVerdict::None;
}

// The element of a failing case: its tag, its type, and the message it shows when the
// record wrote no FAIL or ABORT message (the words of the record's badge).
struct FailingElement
{
    const char* tag;
    const char* type;
    std::string_view fallback;
};

FailingElement FailingElementOf(CaseVerdict verdict)
{
    switch (verdict)
    {
    case CaseVerdict::Failure:
        return {"failure", "FAIL", VerdictText(Verdict::Failed)};
    case CaseVerdict::Error:
        return {"error", "ABORT", VerdictText(Verdict::Aborted)};
    case CaseVerdict::Section:
        return {"error", "SECTION", VerdictText(Verdict::Failed)};
    case CaseVerdict::NotKnown:
        return {"error", "NOT-KNOWN", VerdictText(Verdict::NotKnown)};
    case CaseVerdict::Pass:
    case CaseVerdict::Skipped:
    case CaseVerdict::None:
        break;
    }
    return {"", "", {}};
}

bool IsFailing(CaseVerdict verdict)
{
    switch (verdict)
    {
    case CaseVerdict::Failure:
    case CaseVerdict::Error:
    case CaseVerdict::Section:
    case CaseVerdict::NotKnown:
        return true;
    case CaseVerdict::Pass:
    case CaseVerdict::Skipped:
    case CaseVerdict::None:
        break;
    }
    return false;
}

// Seconds with three decimals, "0.900", "12.034": the one format of every time of the file.
std::string SecondsText(std::uint64_t milliseconds)
{
    std::string fraction = std::to_string(milliseconds % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(milliseconds / 1000) + "." + fraction;
}

// The cases' times add up without wrapping around: a sum past the largest stays there.
std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    return a > kMax - b ? kMax : a + b;
}

// Makes the names of the cases unique within their class. Every name a record gives is
// taken first; then each repeat of a name gets the first of " #2", " #3"... that is in use
// nowhere, so that a record's own "Repeat #2" keeps its name.
void MakeNamesUnique(std::vector<PlannedCase>& plan)
{
    const auto key = [](const std::string& className, const std::string& name)
    { return className + '\0' + name; };
    std::unordered_set<std::string> used;
    for (const PlannedCase& planned : plan)
    {
        if (planned.verdict != CaseVerdict::None)
            used.insert(key(planned.className, planned.name));
    }
    std::unordered_set<std::string> seen;
    for (PlannedCase& planned : plan)
    {
        if (planned.verdict == CaseVerdict::None ||
            seen.insert(key(planned.className, planned.name)).second)
            continue;
        for (std::size_t n = 2;; ++n)
        {
            std::string candidate = planned.name + " #" + std::to_string(n);
            if (used.insert(key(planned.className, candidate)).second)
            {
                planned.name = std::move(candidate);
                break;
            }
        }
    }
}

class Writer
{
public:
    Writer(std::ostream& out, const JUnitSuite& suite);
    void Write();

private:
    void Plan();
    void WriteHead();
    void WriteCase(const CTestLog& record, const PlannedCase& planned);
    void WriteSuiteOutput();
    void ReadFragment(const CTestLog& record);
    void Emit(std::string_view text);
    // A body in full or cut, or only the cut note when the file would grow past its cap.
    void EmitBody(CappedText& body, std::uint64_t reserveAfter);

    std::ostream& m_Out;
    const JUnitSuite& m_Suite;
    const SuiteRecords& m_Records;
    std::string m_ReportName; // escaped
    std::string m_SuiteName;  // escaped
    std::vector<PlannedCase> m_Plan;
    // Bytes the rest of the file needs after each record besides the bodies still to come.
    std::vector<std::uint64_t> m_ReserveAfter;
    std::uint64_t m_SectionReserve = 0;
    std::uint64_t m_Written = 0;
    CaseCollector m_Collector;
    FragmentMessageReader m_Reader;
    std::ifstream m_Fragment;
};

Writer::Writer(std::ostream& out, const JUnitSuite& suite)
    : m_Out(out), m_Suite(suite), m_Records(suite.records),
      m_ReportName(XmlEscaped(suite.reportFileName, XmlContext::Text)),
      m_SuiteName(EscapedName(suite.name)), m_Collector(kErrorTextCap, m_ReportName)
{
    m_Fragment.exceptions(std::ios::failbit | std::ios::badbit);
}

void Writer::Emit(std::string_view text)
{
    m_Out.write(text.data(), static_cast<std::streamsize>(text.size()));
    m_Written += text.size();
}

void Writer::EmitBody(CappedText& body, std::uint64_t reserveAfter)
{
    if (m_Written + body.WrittenSizeBound() + reserveAfter > kFileCap)
        Emit(CutNote(body.Size(), m_ReportName));
    else
        m_Written += body.WriteTo(m_Out);
}

// The skeleton's bytes per case: tags, attributes and a message of up to 1,000 characters
// (6 bytes each at worst), so that the bodies before a case never crowd it out.
void Writer::Plan()
{
    m_Plan.resize(m_Records.size());
    for (std::size_t i = 0; i < m_Records.size(); ++i)
    {
        const CTestLog& record = m_Records[i];
        PlannedCase& planned = m_Plan[i];
        planned.verdict = CaseVerdictOf(record);
        planned.milliseconds = CaseMilliseconds(record);
        planned.abortedByUser = record.IsAbortedByUser();
        planned.className = EscapedName(record.JUnitClassName() ? record.JUnitClassName() : "");
        if (planned.className.empty())
            planned.className = m_SuiteName;
        const std::string position = std::to_string(i + 1);
        const char* const ownName =
            record.JUnitCaseName() ? record.JUnitCaseName() : record.TestName();
        std::string name = EscapedName(ownName ? ownName : "");
        if (planned.verdict == CaseVerdict::None || planned.verdict == CaseVerdict::Section)
            name = "[section] " + (name.empty() ? "Section " + position : name);
        else if (name.empty())
            name = "Test " + position;
        planned.name = std::move(name);
    }
    MakeNamesUnique(m_Plan);

    std::vector<std::uint64_t> skeleton(m_Records.size(), 0);
    for (std::size_t i = 0; i < m_Records.size(); ++i)
    {
        const PlannedCase& planned = m_Plan[i];
        if (planned.verdict == CaseVerdict::None || planned.verdict == CaseVerdict::Section)
            m_SectionReserve += planned.name.size() + 200;
        skeleton[i] = planned.className.size() + planned.name.size() + 500;
        if (planned.verdict != CaseVerdict::Pass && planned.verdict != CaseVerdict::None)
            skeleton[i] += 6 * kMessageChars + 200;
    }
    m_ReserveAfter.assign(m_Records.size(), 0);
    std::uint64_t after = m_SectionReserve + 200;
    for (std::size_t i = m_Records.size(); i-- > 0;)
    {
        m_ReserveAfter[i] = after;
        after += skeleton[i];
    }
}

void Writer::WriteHead()
{
    std::uint64_t tests = 0, failures = 0, errors = 0, skipped = 0, milliseconds = 0;
    for (const PlannedCase& planned : m_Plan)
    {
        if (planned.verdict == CaseVerdict::None)
            continue;
        ++tests;
        failures += planned.verdict == CaseVerdict::Failure ? 1 : 0;
        skipped += planned.verdict == CaseVerdict::Skipped ? 1 : 0;
        const bool error = planned.verdict == CaseVerdict::Error ||
                           planned.verdict == CaseVerdict::Section ||
                           planned.verdict == CaseVerdict::NotKnown;
        errors += error ? 1 : 0;
        milliseconds = SaturatingSum(milliseconds, planned.milliseconds);
    }
    // The root and the suite carry the same counts, and the sum of the cases' times as the
    // cases show them.
    const std::string counts = " tests=\"" + std::to_string(tests) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                               "\" skipped=\"" + std::to_string(skipped) + "\" time=\"" +
                               SecondsText(milliseconds) + "\"";

    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    head += "<testsuites name=\"" + m_SuiteName + "\"" + counts + ">\n";
    head += "  <testsuite name=\"" + m_SuiteName + "\"" + counts;
    if (!m_Suite.timestamp.empty())
        head += " timestamp=\"" + EscapedAttribute(m_Suite.timestamp, kAttributeChars) + "\"";
    head += " hostname=\"" + EscapedAttribute(m_Suite.hostname, kAttributeChars) + "\">\n";
    if (!m_Suite.properties.empty())
    {
        head += "    <properties>\n";
        for (const auto& [name, value] : m_Suite.properties)
        {
            head += "      <property name=\"" + EscapedAttribute(name, kAttributeChars) +
                    "\" value=\"" + EscapedAttribute(value, kAttributeChars) + "\"/>\n";
        }
        head += "    </properties>\n";
    }
    Emit(head);
}

void Writer::ReadFragment(const CTestLog& record)
{
    const char* path = record.TestFileName();
    m_Fragment.open(path ? path : "", std::ios::in | std::ios::binary);
    m_Reader.Read(m_Fragment, m_Collector);
    // A failing close of a file that was only read is ignored, as in the HTML report.
    m_Fragment.rdbuf()->close();
}

void Writer::WriteCase(const CTestLog& record, const PlannedCase& planned)
{
    const std::size_t index = static_cast<std::size_t>(&planned - m_Plan.data());
    const bool failing = IsFailing(planned.verdict);
    // A failed section's lines are shown in the suite's system-out; its case holds the error.
    const bool wantOutput = planned.verdict != CaseVerdict::Section;
    // Once the file is full up to what the later cases need, every body is a cut note,
    // and the fragment is only measured.
    const bool full = m_Written + m_ReserveAfter[index] >= kFileCap;
    m_Collector.Start(failing ? kFailingOutputCap : kPassingOutputCap, failing, full);
    ReadFragment(record);

    std::string open = "    <testcase classname=\"" + planned.className + "\" name=\"" +
                       planned.name + "\" time=\"" + SecondsText(planned.milliseconds) + "\"";
    CappedText& output = m_Collector.Output();
    const bool skipped = planned.verdict == CaseVerdict::Skipped;
    if (!failing && !skipped && !planned.abortedByUser && output.Empty())
    {
        Emit(open + "/>\n");
        return;
    }
    Emit(open + ">\n");
    if (planned.abortedByUser)
    {
        Emit("      <properties>\n"
             "        <property name=\"aborted-by-user\" value=\"true\"/>\n"
             "      </properties>\n");
    }
    if (skipped)
    {
        const char* const reason = record.SkipReason();
        if (reason && *reason)
            Emit("      <skipped message=\"" + EscapedAttribute(reason, kMessageChars) + "\"/>\n");
        else
            Emit("      <skipped/>\n");
    }

    if (failing)
    {
        const FailingElement element = FailingElementOf(planned.verdict);
        std::string message;
        if (const std::optional<std::string>& first = m_Collector.FirstFailure())
            message = XmlEscaped(*first, XmlContext::Attribute);
        if (message.empty())
            message = element.fallback;
        LimitCharacters(message, kMessageChars);
        std::string tag = std::string("      <") + element.tag + " type=\"" + element.type +
                          "\" message=\"" + message + "\"";
        CappedText& errors = m_Collector.Errors();
        if (errors.Empty())
        {
            Emit(tag + "/>\n");
        }
        else
        {
            Emit(tag + ">");
            EmitBody(errors, m_ReserveAfter[index] + (wantOutput ? output.WrittenSizeBound() : 0));
            Emit(std::string("</") + element.tag + ">\n");
        }
    }
    if (wantOutput && !output.Empty())
    {
        Emit("      <system-out>");
        EmitBody(output, m_ReserveAfter[index]);
        Emit("</system-out>\n");
    }
    Emit("    </testcase>\n");
}

// Every section's lines, under its name, in one system-out of the suite.
void Writer::WriteSuiteOutput()
{
    bool opened = false;
    for (std::size_t i = 0; i < m_Records.size(); ++i)
    {
        const PlannedCase& planned = m_Plan[i];
        if (planned.verdict != CaseVerdict::None && planned.verdict != CaseVerdict::Section)
            continue;
        if (!opened)
        {
            Emit("    <system-out>");
            opened = true;
        }
        m_SectionReserve -= std::min<std::uint64_t>(m_SectionReserve, planned.name.size() + 200);
        const bool full = m_Written + planned.name.size() + 1 + m_SectionReserve + 200 >= kFileCap;
        m_Collector.Start(planned.verdict == CaseVerdict::Section ? kFailingOutputCap
                                                                  : kPassingOutputCap,
                          false, full);
        ReadFragment(m_Records[i]);
        Emit(planned.name + "\n");
        EmitBody(m_Collector.Output(), m_SectionReserve + 200);
    }
    if (opened)
        Emit("</system-out>\n");
}

void Writer::Write()
{
    Plan();
    WriteHead();
    for (std::size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Plan[i].verdict != CaseVerdict::None)
            WriteCase(m_Records[i], m_Plan[i]);
    }
    WriteSuiteOutput();
    Emit("  </testsuite>\n</testsuites>\n");
}

} // namespace

std::uint64_t CaseMilliseconds(const CTestLog& record) noexcept
{
    const std::int64_t micros = record.ElapsedTime().count();
    if (micros <= 0)
        return 0;
    return (static_cast<std::uint64_t>(micros) + 500) / 1000;
}

void WriteJUnitFile(std::ostream& out, const JUnitSuite& suite)
{
    Writer(out, suite).Write();
}

} // namespace testreport::junit
