// The fault loop: a realistic suite run is counted call by call, then run again for every
// file function and every call N of it, once with only call N failing (transient) and once
// with every call from N on failing (persistent). Each run happens in a child process, so
// that a crash or a hang shows as such. After each run the test checks what the
// application was told and what is on disk:
// - every failure surfaced as the exception named for that operation, with its text, or
//   was survived where the library swallows it (closing streams that were only read or
//   already flushed, clean-up, destruction);
// - every message whose Write returned is in its fragment, whole and once, and in the
//   report when CreateReportFile returned; a record that failed wrote nothing more; a
//   report that failed left no part of a report at its path and no new file beside it;
// - no descriptor is left open; no crash, no hang.
// The table of points tried and their outcomes is printed.
#include "faults/FaultSeam.h"
#include "support/Sandbox.h"

#include <baseutil/Exceptions.h>
#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using faultseam::Call;

namespace
{

// The errno each function fails with.
int ErrorFor(Call call)
{
    switch (call)
    {
    case Call::Fputs:
    case Call::Fflush:
    case Call::Write:
    case Call::SendFile:
        return ENOSPC;
    case Call::Fclose:
    case Call::Read:
    case Call::ReadDir:
    case Call::Close:
    case Call::Fsync:
        return EIO;
    case Call::Remove:
        return EBUSY;
    default:
        return EACCES;
    }
}

const char* const kHeadStart =
    "<META charset=\"UTF-8\" /><STYLE type='text/css'>.err_log, .warn_log { color: Red; "
    "}.err_log { font-weight: bold; }.label, .content { font-family: monospace; white-space: "
    "pre-line; }</STYLE><DIV style='font-weight: "
    "bold;display=inline;background-color:#DDDDDD'>";

std::string HeadOf(const std::string& name)
{
    return kHeadStart + name + "<HR></DIV>\n";
}

std::string StreamWhat(const std::string& text)
{
    return text + ": " + std::make_error_code(std::io_errc::stream).message();
}

// One message of every class, in both forms, with the line it must leave in the fragment.
struct Message
{
    TEST_STATUS status;
    const char* narrow; // null: the wide form is written
    const wchar_t* wide;
    const char* narrowStyle;
    const wchar_t* wideStyle;
    const char* line;
};

const Message kMessages[] = {
    {TS_INFO, "reading <V> & \"A\"", nullptr, nullptr, nullptr,
     "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>reading &lt;V&gt; &amp; "
     "&quot;A&quot;</DIV></DIV>\n"},
    {TS_WARNING, "low", nullptr, "color: blue", nullptr,
     "<DIV class='warn_log' style='color: blue'><DIV class='label'>WARNING</DIV><DIV "
     "class='content'>low</DIV></DIV>\n"},
    {TS_FAIL, "out of range", nullptr, nullptr, nullptr,
     "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>out of "
     "range</DIV></DIV>\n"},
    {TS_FAIL_INFO, "limit 5", nullptr, nullptr, nullptr,
     "<DIV class='err_log'><DIV class='label'>INFO</DIV><DIV class='content'>limit "
     "5</DIV></DIV>\n"},
    {TS_ABORT, "stopped", nullptr, nullptr, nullptr,
     "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV "
     "class='content'>stopped</DIV></DIV>\n"},
    {TS_UNKNOWN, "noise", nullptr, nullptr, nullptr,
     "<DIV class='unexpected_log'><DIV class='label'>&lt;UNKNOWN&gt;</DIV><DIV "
     "class='content'>noise</DIV></DIV>\n"},
    {TS_PASS, "done", nullptr, nullptr, nullptr,
     "<DIV ><DIV class='label'>?\?\?</DIV><DIV class='content'>done</DIV></DIV>\n"},
    {TS_INFO, nullptr, L"Spannung \u00fcber", nullptr, nullptr,
     "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>Spannung "
     "\xC3\xBC"
     "ber</DIV></DIV>\n"},
    {TS_FAIL, nullptr, L"two\nlines", nullptr, L"font-weight: bold",
     "<DIV class='err_log' style='font-weight: bold'><DIV class='label'>FAIL</DIV><DIV "
     "class='content'>two\nlines</DIV></DIV>\n"},
};

std::size_t OpenDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::vector<std::string> Lines(const std::string& text)
{
    return testsupport::SplitLines(text);
}

// What one record should hold: the units (head, message lines) whose call returned, and the
// unit of the call that failed, which may or may not have reached the file whole.
struct RecordModel
{
    std::string path;
    bool opened = false;
    bool failed = false;
    std::string units;
    std::string failedUnit;
};

enum class Kind
{
    Construct,
    AddTest,
    Header,
    Write,
    Close,
    Meta,
    Report,
    Cleanup,
    Copy,
    Destroy
};

// One run of the realistic suite, with the checks of every step and of what it left.
class SuiteRun
{
public:
    SuiteRun(std::string subPath, fs::path copySource)
        : m_SubPath(std::move(subPath)), m_CopySource(std::move(copySource))
    {
    }

    void Execute()
    {
        {
            faultseam::Paused paused;
            m_DescriptorsBefore = OpenDescriptorCount();
        }
        if (!Step(Kind::Construct, "construct",
                  [&]
                  {
                      m_Suite = std::make_unique<CTestSuiteLog>("Fault Suite", m_SubPath.c_str(),
                                                                "Bench", true, "FaultApp");
                  }))
        {
            CheckDescriptors();
            return;
        }
        Step(Kind::Meta, "metadata",
             [&]
             {
                 m_Suite->SetSuiteName("Power <board>");
                 m_Suite->AddMeta("Station", "A&B");
                 m_Suite->SetOSVersion("Linux");
                 m_Suite->DUTInfoExists(true);
                 m_Suite->DUTInfoTID(L"TID 7");
             });
        Record("Setup", false, 2, false);
        Record("Voltage", true, std::size(kMessages), false);
        Record("Current <mA>", true, std::size(kMessages), false);
        Record("Power", true, std::size(kMessages), true);
        Step(Kind::Meta, "metadata", [&] { m_Suite->AddMeta("Operator-Note", "late"); });

        const bool reported = Step(Kind::Report, "report", [&] { m_Suite->CreateReportFile(); });
        SnapshotFragments();
        if (reported)
        {
            CheckReport();
            const unsigned before = faultseam::FaultsInjected();
            Step(Kind::Cleanup, "clean-up", [&] { m_Suite->AttemptDeleteTempFiles(); });
            CheckCleanup(faultseam::FaultsInjected() - before);
        }
        else
        {
            CheckCutReport();
        }
        bool copied = Step(Kind::Copy, "copy",
                           [&] { m_Suite->CopyToLogDir(m_CopySource.string(), COPY_FAIL_THROW); });
        if (copied)
            CheckCopy();
        Step(Kind::Destroy, "destruction", [&] { m_Suite.reset(); });
        CheckFragments();
        CheckDescriptors();
    }

    const std::vector<std::string>& Errors() const { return m_Errors; }
    // The first exception the application saw, or "survived".
    const std::string& Outcome() const { return m_Outcome; }

private:
    void Record(const std::string& name, bool actual, std::size_t messages, bool leaveOpen)
    {
        const std::size_t index = m_Records.size();
        m_Records.emplace_back();
        {
            faultseam::Paused paused;
            m_Records[index].path = std::string(m_Suite->GetLogDirectoryName()) + "/temp/Test." +
                                    std::to_string(index + 1) + ".html";
        }
        const std::string label = name + " ";
        Step(
            Kind::AddTest, label + "add", [&] { m_Suite->AddTestLog(name.c_str()); }, index);
        CTestLog* record = m_Suite->CurrentTestLog();
        Step(
            Kind::Header, label + "head", [&] { record->GenerateTempHeader(); }, index,
            HeadOf(name));
        record->IsActualTest(actual);
        for (std::size_t i = 0; i < messages; ++i)
        {
            const Message& m = kMessages[i];
            Step(
                Kind::Write, label + "write " + std::to_string(i + 1),
                [&]
                {
                    if (m.narrow)
                        record->Write(m.status, m.narrow, m.narrowStyle);
                    else
                        record->Write(m.status, m.wide, m.wideStyle);
                },
                index, m.line);
        }
        record->IncrFailures();
        record->TestStatus(TS_FAIL);
        if (!leaveOpen)
            Step(
                Kind::Close, label + "close", [&] { record->Close(); }, index);
    }

    // Runs one step of the application and checks how it ended. Returns whether it returned.
    template <class Action>
    bool Step(Kind kind, const std::string& label, Action&& action,
              std::optional<std::size_t> record = std::nullopt, const std::string& unit = {})
    {
        faultseam::SetPhase(label);
        const unsigned before = faultseam::FaultsInjected();
        std::string type;
        std::string what;
        try
        {
            action();
        }
        catch (const CZKRunTimeException& e)
        {
            type = "CZKRunTimeException";
            what = e.what();
        }
        catch (const CZKException& e)
        {
            type = "CZKException";
            what = e.what();
        }
        catch (const std::ios_base::failure& e)
        {
            type = "ios_base::failure";
            what = e.what();
        }
        catch (const std::exception& e)
        {
            type = "std::exception";
            what = e.what();
        }
        faultseam::Paused paused;
        const bool faulted = faultseam::FaultsInjected() != before;
        const Call call = faulted ? faultseam::LastFaultCall() : Call::Count;
        const bool threw = !type.empty();
        if (threw && m_Outcome == "survived")
            m_Outcome = label + ": " + type;

        const std::string expected = ExpectedFailure(kind, call, record);
        RecordModel* model = record ? &m_Records[*record] : nullptr;
        if (threw)
        {
            const bool allowedWithoutFault = kind == Kind::Report && AFragmentIsMissing();
            if (expected.empty() && !allowedWithoutFault)
                Error(label + ": unexpected " + type + ": " + what);
            else if (kind == Kind::Report && type != "ios_base::failure")
                Error(label + ": " + type + " instead of ios_base::failure: " + what);
            else if (kind != Kind::Report && type + "|" + what != expected &&
                     !MatchesPattern(expected, type, what))
                Error(label + ": got " + type + "|" + what + "\n  expected " + expected);
        }
        else if (!expected.empty())
        {
            Error(label + ": a fault of " + faultseam::NameOf(call) + " passed as success");
        }

        if (model)
        {
            const bool wrote = kind == Kind::Header || kind == Kind::Write;
            if (kind == Kind::AddTest)
                model->opened = !threw;
            if (threw)
            {
                if (wrote && call == Call::Fflush)
                    model->failedUnit = unit;
                model->failed = true;
            }
            else if (wrote && model->opened && !model->failed)
            {
                model->units += unit;
            }
        }
        return !threw;
    }

    // "type|text" of the failure that a fault of `call` must raise in a step of `kind`, or
    // empty where the step survives it.
    std::string ExpectedFailure(Kind kind, Call call, std::optional<std::size_t> record) const
    {
        if (call == Call::Count)
            return {};
        const int error = ErrorFor(call);
        const std::string code = std::to_string(error) + " (" + std::strerror(error) + ")";
        const std::string stream = "ios_base::failure|";
        switch (kind)
        {
        case Kind::Construct:
            if (call == Call::Mkdir)
                return "CZKRunTimeException|pattern:Error creating temporary log directory: " +
                       (m_Stem / "Bench" / m_SubPath).string() + "/*.\nError code: " + code;
            return {};
        case Kind::AddTest:
            if (call == Call::Fopen)
                return stream + StreamWhat("Internal Error: Couldn't open temp file " +
                                           m_Records[*record].path + " for writing");
            return {};
        case Kind::Header:
            if (call == Call::Fputs)
                return stream + StreamWhat("Internal Error: Couldn't write header to temp file. "
                                           "(error code: 1)");
            if (call == Call::Fflush)
                return stream + StreamWhat("Internal Error: Couldn't flush header to temp file. "
                                           "(error code: 1)");
            return {};
        case Kind::Write:
            if (call == Call::Fputs)
                return stream + StreamWhat("Internal Error: Couldn't write string to temp file. "
                                           "(error code: 1)");
            if (call == Call::Fflush)
                return stream +
                       StreamWhat("Internal Error: Couldn't flush temp file. (error code: 1)");
            return {};
        case Kind::Close:
            if (call == Call::Fclose)
                return stream + StreamWhat("Internal error: unable to close temp file");
            return {};
        case Kind::Report:
            // Closing what was only read, or the report once it is synced, is survived. The
            // report's new file and its directory are opened with open and synced.
            if (call == Call::Fopen || call == Call::Open || call == Call::Write ||
                call == Call::Read || call == Call::Fsync)
                return stream;
            return {};
        case Kind::Copy:
            if (call == Call::Open || call == Call::SendFile || call == Call::Close)
                return "CZKRunTimeException|Cannot copy file " + m_CopySource.string() + ": " +
                       std::strerror(error);
            return {};
        default:
            return {};
        }
    }

    // "type|pattern:prefix*suffix": the text between prefix and suffix is a date stamp.
    static bool MatchesPattern(const std::string& expected, const std::string& type,
                               const std::string& what)
    {
        const std::string marker = type + "|pattern:";
        if (expected.compare(0, marker.size(), marker) != 0)
            return false;
        const std::string pattern = expected.substr(marker.size());
        const std::size_t star = pattern.find('*');
        const std::string prefix = pattern.substr(0, star);
        const std::string suffix = pattern.substr(star + 1);
        return what.size() == prefix.size() + 19 + suffix.size() &&
               what.compare(0, prefix.size(), prefix) == 0 &&
               what.compare(what.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    bool AFragmentIsMissing() const
    {
        for (const RecordModel& model : m_Records)
        {
            if (!model.opened)
                return true;
        }
        return false;
    }

    void SnapshotFragments()
    {
        faultseam::Paused paused;
        m_Fragments.clear();
        for (const RecordModel& model : m_Records)
        {
            std::error_code ignored;
            m_Fragments.push_back(fs::exists(model.path, ignored)
                                      ? std::optional(testsupport::ReadFileBytes(model.path))
                                      : std::nullopt);
        }
        m_ReportPath = fs::path(m_Suite->GetLogDirectoryName()) /
                       (std::string(m_Suite->GetLogFileName()) + ".html");
        m_TempDirectory = fs::path(m_Suite->GetLogDirectoryName()) / "temp";
        m_LogDirectory = m_Suite->GetLogDirectoryName();
    }

    // Fragments as they were before clean-up; the destruction closed the last one, which
    // flushed nothing new (every line was flushed when written, or its write failed).
    void CheckFragments()
    {
        faultseam::Paused paused;
        for (std::size_t i = 0; i < m_Records.size(); ++i)
        {
            const RecordModel& model = m_Records[i];
            const std::string name = "record " + std::to_string(i + 1);
            if (!model.opened)
            {
                if (m_Fragments[i] && !m_Fragments[i]->empty())
                    Error(name + ": a record that never opened wrote " + *m_Fragments[i]);
                continue;
            }
            if (!m_Fragments[i])
            {
                Error(name + ": fragment missing");
                continue;
            }
            const std::string& actual = *m_Fragments[i];
            if (actual != model.units && actual != model.units + model.failedUnit)
                Error(name + ": fragment\n" + actual + "\n  expected\n" + model.units);
        }
    }

    // The report's details blocks hold each fragment's lines but its head and empty lines.
    void CheckReport()
    {
        faultseam::Paused paused;
        const std::vector<std::string> lines = Lines(testsupport::ReadFileBytes(m_ReportPath));
        std::vector<std::vector<std::string>> blocks;
        bool inside = false;
        for (const std::string& line : lines)
        {
            if (!inside && line == "<DIV class='test-details'>")
            {
                blocks.emplace_back();
                inside = true;
            }
            else if (inside && line == "</DIV>")
            {
                inside = false;
            }
            else if (inside)
            {
                blocks.back().push_back(line);
            }
        }
        if (lines.size() < 2 || lines[lines.size() - 2] != "</DIV>" ||
            lines.back() != "</BODY></HTML>")
            Error("report: no tail");
        if (blocks.size() != m_Records.size())
        {
            Error("report: " + std::to_string(blocks.size()) + " details blocks");
            return;
        }
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            std::vector<std::string> expected;
            for (const std::string& line : Lines(m_Fragments[i].value_or("")))
            {
                if (!line.empty() && line.compare(0, std::strlen(kHeadStart), kHeadStart) != 0)
                    expected.push_back(line);
            }
            if (blocks[i] != expected)
                Error("report: details of record " + std::to_string(i + 1) + " differ");
        }
    }

    // A report that failed leaves no new file of its own beside the report's path, and at the
    // path no report (the run made none before) or, when only the sync of the directory
    // after the rename failed, the whole new one: never a part of one.
    void CheckCutReport()
    {
        faultseam::Paused paused;
        std::error_code ignored;
        if (fs::exists(m_ReportPath.string() + ".partial", ignored))
            Error("report: a failed report left its new file");
        if (fs::exists(m_ReportPath, ignored))
            CheckReport();
    }

    void CheckCleanup(unsigned faults)
    {
        faultseam::Paused paused;
        std::error_code ignored;
        std::size_t left = 0;
        for (fs::recursive_directory_iterator it(m_TempDirectory, ignored), end; it != end;
             it.increment(ignored))
            ++left;
        if (faults == 0 && fs::exists(m_TempDirectory, ignored))
            Error("clean-up: the temporary directory stays without a fault");
        const bool transientRemoval = faults == 1 && faultseam::LastFaultCall() == Call::Remove;
        if (transientRemoval && left > 1)
            Error("clean-up: " + std::to_string(left) + " entries left by one failed removal");
        if (!fs::exists(m_ReportPath, ignored))
            Error("clean-up: the report is gone");
    }

    void CheckCopy()
    {
        faultseam::Paused paused;
        const fs::path copy = m_LogDirectory / m_CopySource.filename();
        std::error_code ignored;
        if (!fs::exists(copy, ignored) ||
            testsupport::ReadFileBytes(copy) != testsupport::ReadFileBytes(m_CopySource))
            Error("copy: the copied file differs");
    }

    void CheckDescriptors()
    {
        faultseam::Paused paused;
        const std::size_t after = OpenDescriptorCount();
        if (after != m_DescriptorsBefore)
            Error("descriptors: " + std::to_string(m_DescriptorsBefore) + " before, " +
                  std::to_string(after) + " after");
    }

    void Error(const std::string& text) { m_Errors.push_back(text); }

public:
    fs::path m_Stem;

private:
    std::string m_SubPath;
    fs::path m_CopySource;
    std::unique_ptr<CTestSuiteLog> m_Suite;
    std::vector<RecordModel> m_Records;
    std::vector<std::optional<std::string>> m_Fragments;
    fs::path m_ReportPath;
    fs::path m_TempDirectory;
    fs::path m_LogDirectory;
    std::size_t m_DescriptorsBefore = 0;
    std::vector<std::string> m_Errors;
    std::string m_Outcome = "survived";
};

struct CaseResult
{
    bool passed = false;
    std::string outcome;
    std::string details;
};

// Runs one case in a child process; a crash or a hang (the alarm) is a failed case.
CaseResult RunInChild(const faultseam::Plan& plan, const std::string& subPath, const fs::path& stem,
                      const fs::path& source)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {false, "pipe failed", ""};
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(pipeEnds[0]);
        ::alarm(30);
        SuiteRun run(subPath, source);
        run.m_Stem = stem;
        faultseam::Arm(plan);
        run.Execute();
        faultseam::Disarm();
        std::string report = (run.Errors().empty() ? "PASS\n" : "FAIL\n") + run.Outcome() + "\n";
        for (const std::string& error : run.Errors())
            report += error + "\n";
        const char* data = report.data();
        std::size_t size = report.size();
        while (size > 0)
        {
            const ssize_t written = ::write(pipeEnds[1], data, size);
            if (written <= 0)
                break;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        ::_exit(run.Errors().empty() ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    CaseResult result;
    std::istringstream lines(text);
    std::string verdict;
    std::getline(lines, verdict);
    std::getline(lines, result.outcome);
    std::ostringstream rest;
    rest << lines.rdbuf();
    result.details = rest.str();
    if (WIFSIGNALED(status))
    {
        result.outcome = WTERMSIG(status) == SIGALRM
                             ? "HANG"
                             : "CRASH (signal " + std::to_string(WTERMSIG(status)) + ")";
        return result;
    }
    result.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && verdict == "PASS";
    return result;
}

class FaultLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every run creates the same levels below an existing stem, so that the calls of
        // all runs are the same ones as in the counted run.
        fs::create_directories(m_Documents.stem() / "Bench" / m_Documents.uniqueSubPath());
        m_Source = m_Sources.path() / "station.vif";
        std::ofstream(m_Source, std::ios::binary) << "station settings\n";
    }

    std::string NextSubPath()
    {
        return m_Documents.uniqueSubPath() + "/run" + std::to_string(++m_Runs);
    }

    // The points are the core's calls; the run journal's writes, which survive every fault,
    // are tried in JournalFaultTest.cpp.
    testsupport::EnvGuard m_NoJournal{"ZK_RECOVERY_STATE", "0"};
    // The table of points is that of the default: no sync at a record's close.
    testsupport::EnvGuard m_NoSyncOnClose{"ZK_SYNC_ON_CLOSE", std::nullopt};
    testsupport::DocumentsSandbox m_Documents;
    testsupport::TempDir m_Sources;
    fs::path m_Source;
    int m_Runs = 0;
};

} // namespace

TEST_F(FaultLoop, EveryCallOfEveryFileFunctionFailsTransientlyAndPersistently)
{
    // The counted run, in this process: its call log names the operation of every point.
    std::vector<faultseam::CountedCall> log;
    unsigned counts[static_cast<std::size_t>(Call::Count)] = {};
    {
        SuiteRun run(NextSubPath(), m_Source);
        run.m_Stem = m_Documents.stem();
        faultseam::Arm({});
        run.Execute();
        faultseam::Disarm();
        for (const std::string& error : run.Errors())
            ADD_FAILURE() << "without faults: " << error;
        ASSERT_TRUE(run.Errors().empty());
        log = faultseam::CallLog();
        for (std::size_t c = 0; c < std::size(counts); ++c)
            counts[c] = faultseam::Calls(static_cast<Call>(c));
    }

    std::ostringstream table;
    table << "fault loop: function, call N, operation, transient outcome, persistent outcome\n";
    int points = 0;
    int failures = 0;
    for (std::size_t c = 0; c < std::size(counts); ++c)
    {
        const Call call = static_cast<Call>(c);
        EXPECT_GT(counts[c], 0u) << faultseam::NameOf(call) << " is never called";
        std::vector<std::string> phases;
        for (const faultseam::CountedCall& counted : log)
        {
            if (counted.call == call)
                phases.push_back(counted.phase);
        }
        for (unsigned nth = 1; nth <= counts[c]; ++nth)
        {
            ++points;
            const int error = ErrorFor(call);
            const CaseResult transient =
                RunInChild({call, nth, false, error}, NextSubPath(), m_Documents.stem(), m_Source);
            const CaseResult persistent =
                RunInChild({call, nth, true, error}, NextSubPath(), m_Documents.stem(), m_Source);
            table << faultseam::NameOf(call) << " #" << nth << " [" << phases[nth - 1]
                  << "]: transient " << (transient.passed ? "ok" : "FAILED") << " ("
                  << transient.outcome << "); persistent " << (persistent.passed ? "ok" : "FAILED")
                  << " (" << persistent.outcome << ")\n";
            for (const CaseResult* result : {&transient, &persistent})
            {
                if (result->passed)
                    continue;
                ++failures;
                ADD_FAILURE() << faultseam::NameOf(call) << " #" << nth << " ("
                              << (result == &transient ? "transient" : "persistent")
                              << "): " << result->outcome << "\n"
                              << result->details;
            }
        }
    }
    table << points << " points, " << 2 * points << " runs, " << failures << " failed\n";
    std::cout << table.str();
}
