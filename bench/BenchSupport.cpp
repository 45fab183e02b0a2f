// The shared pieces of the benchmarks.
#include "BenchSupport.h"

#include <stdexcept>

namespace bench
{

namespace
{

// Holds the one sandbox of the process and builds suites and records for the benchmarks to
// measure. InitScratch must run before a suite is made or ScratchDir is called, and RemoveScratch
// ends that period. The sample table feeds WriteSamples, which fills the records of both
// AddFinishedTests and FinishedLines. The first leaves many closed records and returns their
// paths; the second closes one record and reads it back as lines.
std::unique_ptr<testsupport::DocumentsSandbox>& Scratch()
{
    static std::unique_ptr<testsupport::DocumentsSandbox> scratch;
    return scratch;
}

} // namespace

void InitScratch()
{
    Scratch() = std::make_unique<testsupport::DocumentsSandbox>();
}

void RemoveScratch() noexcept
{
    // Resetting an empty pointer does nothing, so this also works when InitScratch threw before it
    // stored a sandbox.
    Scratch().reset();
}

std::filesystem::path ScratchDir()
{
    // The pointer is dereferenced unchecked, so a sandbox must exist. The result is the folder
    // that contains Documents.
    return Scratch()->documents().parent_path();
}

std::unique_ptr<CTestSuiteLog> NewSuite(const char* logName)
{
    static unsigned next = 0;
    // The increment comes first: the suites get bench1, bench2 and so on, even when they share a
    // log name.
    const std::string subPath = "bench" + std::to_string(++next);
    auto suite = std::make_unique<CTestSuiteLog>(logName, subPath.c_str(), "Benchmarks", true,
                                                 "Benchmark Runner");
    suite->SetSuiteName(logName);
    return suite;
}

std::filesystem::path LogDirectory(const CTestSuiteLog& suite)
{
    return std::filesystem::path(suite.GetLogDirectoryName());
}

void RemoveLogDirectory(const CTestSuiteLog& suite) noexcept
{
    // With an error_code a failed deletion is dropped; a filesystem_error leaving this noexcept
    // function would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(LogDirectory(suite), ignored);
}

const std::vector<SampleMessage>& SampleMessages()
{
    // The narrow literals with \xC2\xB0 and \xC2\xB5 are split before C and A, because these are
    // hex digits and would be read as part of the escape.
    static const std::vector<SampleMessage> samples = {
        {TS_INFO, "Step 4 of 12: setting the output voltage of port 2 to 3.30 V", nullptr,
         L"Step 4 of 12: setting the output voltage of port 2 to 3.30 V", nullptr},
        {TS_INFO, "Read register 0x1F: 0x00 (expected 0x00)", nullptr,
         L"Read register 0x1F: 0x00 (expected 0x00)", nullptr},
        {TS_WARNING, "Retry 1 of 3: the device did not answer within 500 ms", nullptr,
         L"Retry 1 of 3: the device did not answer within 500 ms", nullptr},
        {TS_INFO, "Response: <ack id=\"7\" state=\"ready\"/> & checksum ok", nullptr,
         L"Response: <ack id=\"7\" state=\"ready\"/> & checksum ok", nullptr},
        {TS_FAIL, "Port 2: measured 3.41 V, expected 3.30 V +/- 0.05 V", nullptr,
         L"Port 2: measured 3.41 V, expected 3.30 V +/- 0.05 V", nullptr},
        {TS_FAIL_INFO,
         "Board temperature 25.4 \xC2\xB0"
         "C, supply current 12 \xC2\xB5"
         "A",
         nullptr, L"Board temperature 25.4 \u00B0C, supply current 12 \u00B5A", nullptr},
        {TS_INFO, "Firmware 2.4.1 reports build 'release' for board rev. C", "color: blue",
         L"Firmware 2.4.1 reports build 'release' for board rev. C", L"color: blue"},
        {TS_INFO, "Step 5 of 12: waiting for the link to come up", nullptr,
         L"Step 5 of 12: waiting for the link to come up", nullptr},
    };
    return samples;
}

void WriteSamples(CTestLog& record, std::size_t first, std::size_t count, bool wide)
{
    const std::vector<SampleMessage>& samples = SampleMessages();
    // The start may lie past the table: with 8 samples, first = 10 and count = 3 write samples 2,
    // 3 and 4.
    std::size_t index = first % samples.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const SampleMessage& sample = samples[index];
        if (wide)
            record.Write(sample.status, sample.wideText, sample.wideStyle);
        else
            record.Write(sample.status, sample.text, sample.style);
        if (++index == samples.size())
            index = 0;
    }
}

std::vector<std::string> AddFinishedTests(CTestSuiteLog& suite, std::size_t records,
                                          std::size_t lines)
{
    std::vector<std::string> fragments;
    fragments.reserve(records);
    // Counting from 1 makes record 7 the first failed one; 10000 records give 1428 failures.
    for (std::size_t r = 1; r <= records; ++r)
    {
        const std::string name = "Test " + std::to_string(r) + ": port <" + std::to_string(r % 8) +
                                 "> voltages & currents";
        suite.AddTestLog(name.c_str());
        CTestLog& record = *suite.CurrentTestLog();
        record.IsActualTest(true);
        record.GenerateTempHeader();
        // Starting at r shifts the cycle by one sample from record to record, so neighbouring
        // fragments differ.
        WriteSamples(record, r, lines, false);
        if (r % 7 == 0)
        {
            record.IncrFailures();
            record.TestStatus(TS_FAIL);
        }
        record.Close();
        fragments.emplace_back(record.TestFileName());
    }
    return fragments;
}

// GenerateTempHeader is not called here, since every line in the file is taken for a sample's
// line.
std::vector<std::string> FinishedLines(CTestSuiteLog& suite, bool wide)
{
    suite.AddTestLog("Finished lines");
    CTestLog& record = *suite.CurrentTestLog();
    WriteSamples(record, 0, SampleMessages().size(), wide);
    record.Close();
    const std::string bytes = testsupport::ReadFileBytes(record.TestFileName());
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();)
    {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            throw std::runtime_error("a message line without its line break");
        // The length includes the line break: for "ab\ncd\n" the first line is 3 characters from 0
        // and the next starts at 3.
        lines.push_back(bytes.substr(start, end + 1 - start));
        start = end + 1;
    }
    // Callers pair line i with sample i by index, which holds only with one line per sample.
    if (lines.size() != SampleMessages().size())
        throw std::runtime_error("a sample message spans more than one line");
    return lines;
}

} // namespace bench
