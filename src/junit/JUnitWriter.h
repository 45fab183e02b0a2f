// The JUnit XML file of a suite run: one <testsuites> root holding one flat <testsuite>.
#pragma once

#include <testreport/TestLog.h>
#include <testreport/TestSuiteLog.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testreport::junit
{

// Size caps of the file's bodies, in bytes of escaped text (see CappedText).
inline constexpr std::size_t kPassingOutputCap = 64 * 1024;
inline constexpr std::size_t kFailingOutputCap = 1024 * 1024;
inline constexpr std::size_t kErrorTextCap = 1024 * 1024;
// Below GitLab's 30 MB per file; past it bodies become the cut note.
inline constexpr std::uint64_t kFileCap = 25 * 1000 * 1000;
// Characters of a failure's or an error's message attribute, and of names and values.
inline constexpr std::size_t kMessageChars = 1000;
inline constexpr std::size_t kAttributeChars = 4000;

// A suite's records in their order, read through the suite log's public face; valid while
// no record is added.
class SuiteRecords
{
public:
    SuiteRecords() noexcept = default;
    explicit SuiteRecords(const CTestSuiteLog& suite) noexcept : m_Suite(&suite) {}

    std::size_t size() const noexcept { return m_Suite ? m_Suite->TestLogCount() : 0; }
    const CTestLog& operator[](std::size_t index) const noexcept
    {
        return *m_Suite->TestLogAt(index + 1);
    }

private:
    const CTestSuiteLog* m_Suite = nullptr;
};

// What the file shows of a suite, gathered by CTestSuiteLog::CreateJUnitFile.
struct JUnitSuite
{
    std::string name;           // the suite name, else the log name's stem
    std::string timestamp;      // construction time, 2024-05-17T14:03:09; empty: left out
    std::string hostname;       // the workstation, else "localhost"
    std::string reportFileName; // the HTML report's file name, named by every cut note
    std::vector<std::pair<std::string, std::string>> properties;
    SuiteRecords records;
};

// Writes the whole file to `out`, reading every fragment it needs once (a section's twice
// when it failed). Failures leave as the stream library raises them: an output stream that
// throws on failure reports its own, and a fragment that cannot be opened or read raises
// std::ios_base::failure.
void WriteJUnitFile(std::ostream& out, const JUnitSuite& suite);

// The record's ElapsedTime in milliseconds, rounded to the nearest (a half up).
std::uint64_t CaseMilliseconds(const CTestLog& record) noexcept;

} // namespace testreport::junit
