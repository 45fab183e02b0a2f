// Fuzzes SanitizeFileName and suite construction with hostile log names, folder names and
// sub-paths (separators of both kinds, dots, "..", rooted sub-paths, long and empty
// levels): no crash; the names are the sanitised log name with its date stamp; the log
// directory is the stem, the sanitised folder name, the sub-path and the date stamp joined
// by the path rules (a rooted sub-path replacing what stands before it); every directory
// made is one level of that path, every level exists after a successful construction, and
// nothing else is made. The report is then one file in the log directory, and clean-up
// removes the temporary directory. A construction that fails says so with the
// temporary-directory message, naming the same log directory.
//
// Everything happens inside a private folder with HOME pointing into it. A rooted sub-path
// is moved below that folder (it stays rooted); an input whose path would leave the folder
// through ".." is refused.
#include "FuzzSupport.h"

#include <testreport/TestSuiteLog.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ios>
#include <optional>
#include <set>
#include <string>

namespace fs = std::filesystem;
using fuzzsupport::Quoted;

namespace
{

// The join rule: a rooted right side replaces the left; otherwise a separator stands
// between them unless the left ends in one.
std::string Join(std::string left, std::string_view right)
{
    if (!right.empty() && right.front() == '/')
        return std::string(right);
    if (left.empty() || left.back() != '/')
        left += '/';
    return left.append(right);
}

// The path without "." and ".." and without a trailing separator.
fs::path Normal(const fs::path& path)
{
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

bool IsWithin(const fs::path& root, const fs::path& path)
{
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// Every level of the path as written, each in its normal form.
std::set<fs::path> LevelsOf(const std::string& written)
{
    std::set<fs::path> levels;
    fs::path partial;
    for (const fs::path& part : fs::path(written))
    {
        partial /= part;
        levels.insert(Normal(partial));
    }
    return levels;
}

void CheckSanitize(const std::string& text)
{
    std::string sanitized = text;
    SanitizeFileName(sanitized);
    FUZZ_CHECK(sanitized == fuzzsupport::ReferenceSanitize(text),
               "SanitizeFileName(" + Quoted(text) + ") gave " + Quoted(sanitized));
}

bool IsDateStamp(const std::string& stamp)
{
    static const std::string kShape = "dddd-dd-dd dd-dd-dd";
    if (stamp.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < stamp.size(); ++i)
    {
        const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (kShape[i] == 'd' ? !digit : stamp[i] != kShape[i])
            return false;
    }
    return true;
}

// Fails on the first entry of the sandbox that is neither HOME, nor one of the levels, nor
// the report file.
void CheckNothingElseMade(const fuzzsupport::Sandbox& sandbox, const std::set<fs::path>& levels,
                          const std::optional<fs::path>& report, const std::string& context)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(sandbox.root(), error), end; !error && it != end;
         it.increment(error))
    {
        const fs::path& path = it->path();
        if (path == sandbox.home() || (report && Normal(path) == *report && it->is_regular_file()))
            continue;
        FUZZ_CHECK(it->is_directory() && !it->is_symlink(),
                   "something other than a directory or the report was made: " +
                       Quoted(path.string()) + context);
        FUZZ_CHECK(levels.count(Normal(path)) != 0,
                   "construction made a directory that is no level of its path: " +
                       Quoted(path.string()) + context);
    }
    FUZZ_CHECK(!error, "cannot walk the sandbox: " + error.message());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const fuzzsupport::Sandbox& sandbox = fuzzsupport::Sandbox::Get();

    const std::string logName = in.ConsumeRandomLengthString(300);
    const int folderKind = in.ConsumeIntegralInRange(0, 2);
    const std::string folder = folderKind == 2 ? in.ConsumeRandomLengthString(64) : "";
    const int rooted = in.ConsumeIntegralInRange(0, 2);
    const bool hasTestsToRun = in.ConsumeBool();
    const std::string subPathInput = in.ConsumeRemainingBytesAsString();

    CheckSanitize(logName);
    CheckSanitize(folder);

    // The arguments are zero-terminated texts: each ends at its first zero.
    const std::string name = logName.c_str();
    const char* folderArgument = folderKind == 0 ? nullptr : folder.c_str();
    std::string subPath = std::string(rooted == 1   ? "/"
                                      : rooted == 2 ? "\\"
                                                    : "") +
                          subPathInput.c_str();
    if (!subPath.empty() && (subPath.front() == '/' || subPath.front() == '\\'))
        subPath = (sandbox.root() / "rooted").string() + subPath;

    std::string levels = subPath;
    for (char& c : levels)
        c = c == '\\' ? '/' : c;
    std::string logDirectory = sandbox.stem();
    if (folderArgument && *folderArgument)
        logDirectory = Join(logDirectory, fuzzsupport::ReferenceSanitize(folderArgument));
    logDirectory = Join(logDirectory, levels);
    const std::string beforeStamp = logDirectory;

    // The date stamp is not known before construction, but it adds one plain level.
    std::set<fs::path> allowed = LevelsOf(Join(Join(beforeStamp, "stamp"), "temp"));
    for (const fs::path& level : allowed)
    {
        const bool above = level == sandbox.root() || IsWithin(level, sandbox.root());
        if (!above && !IsWithin(sandbox.root(), level))
            return -1;
    }

    const std::string context = "\nlog name " + Quoted(name) + ", folder " +
                                (folderArgument ? Quoted(folderArgument) : "(null)") +
                                ", sub-path " + Quoted(subPath);
    {
        std::optional<CTestSuiteLog> suite;
        std::optional<fs::path> report;
        std::string failure;
        try
        {
            suite.emplace(name.c_str(), subPath.c_str(), folderArgument, hasTestsToRun, "fuzz");
        }
        catch (const CZKRunTimeException& e)
        {
            failure = e.what();
        }

        if (suite)
        {
            const std::string stamp = suite->GetLogFileNameDateStamp();
            FUZZ_CHECK(IsDateStamp(stamp), "date stamp " + Quoted(stamp) + context);
            FUZZ_CHECK(suite->GetLogFileNameStem() == fuzzsupport::ReferenceSanitize(name),
                       "stem " + Quoted(suite->GetLogFileNameStem()) + context);
            FUZZ_CHECK(suite->GetLogFileName() ==
                           fuzzsupport::ReferenceSanitize(name) + " - " + stamp,
                       "log file name " + Quoted(suite->GetLogFileName()) + context);
            logDirectory = Join(beforeStamp, stamp);
            FUZZ_CHECK(suite->GetLogDirectoryName() == logDirectory,
                       "log directory " + Quoted(suite->GetLogDirectoryName()) + ", expected " +
                           Quoted(logDirectory) + context);
            FUZZ_CHECK(CTestSuiteLog::GetStemDirectory() == sandbox.stem(),
                       "stem directory " + Quoted(CTestSuiteLog::GetStemDirectory()) + context);

            allowed = LevelsOf(Join(logDirectory, "temp"));
            for (const fs::path& level : allowed)
                FUZZ_CHECK(fs::is_directory(level),
                           "level " + Quoted(level.string()) + " was not made" + context);
            const fs::path temp = Normal(Join(logDirectory, "temp"));
            // A new run's temporary directory holds its journal and its liveness lock only.
            for (const fs::directory_entry& entry : fs::directory_iterator(temp))
            {
                const std::string entryName = entry.path().filename().string();
                FUZZ_CHECK(entryName == "run.journal" || entryName == "run.lock",
                           "the temporary directory holds " + Quoted(entryName) + context);
            }

            // The report is one file in the log directory, whatever the log name held; it
            // can only fail for a name or path longer than the system allows.
            const std::string reportName = suite->GetLogFileName() + std::string(".html");
            const fs::path reportFile = Normal(logDirectory) / reportName;
            try
            {
                suite->CreateReportFile();
                report = reportFile;
            }
            catch (const std::ios_base::failure&)
            {
                FUZZ_CHECK(reportName.size() > 255 ||
                               logDirectory.size() + reportName.size() >= 4095,
                           "the report could not be written" + context);
            }
            if (report)
                FUZZ_CHECK(fs::is_regular_file(*report),
                           "no report at " + Quoted(reportFile.string()) + context);
            suite->AttemptDeleteTempFiles();
            FUZZ_CHECK(!fs::exists(temp), "the temporary directory is still there" + context);
        }
        else
        {
            // The message names the log directory, its date stamp included, and a code
            // other than 0: nothing stood in the way in an emptied sandbox.
            const std::string shown = "construction failed with " + Quoted(failure) + context;
            const std::string opening =
                "Error creating temporary log directory: " + Join(beforeStamp, "");
            FUZZ_CHECK(failure.compare(0, opening.size(), opening) == 0, shown);
            const std::string stamp = failure.substr(opening.size(), 19);
            FUZZ_CHECK(IsDateStamp(stamp), shown);
            const std::string codeOpening = ".\nError code: ";
            FUZZ_CHECK(failure.compare(opening.size() + stamp.size(), codeOpening.size(),
                                       codeOpening) == 0,
                       shown);
            const std::size_t codeStart = opening.size() + stamp.size() + codeOpening.size();
            FUZZ_CHECK(std::atoi(failure.c_str() + codeStart) != 0, shown);
            allowed = LevelsOf(Join(Join(beforeStamp, stamp), "temp"));
        }
        CheckNothingElseMade(sandbox, allowed, report, context);
    }
    sandbox.Clear();
    return 0;
}
