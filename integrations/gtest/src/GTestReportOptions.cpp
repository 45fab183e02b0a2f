// The report options of a GoogleTest program, from its environment and its command line,
// and the call that installs the listener.
#include <testreport/gtest/GTestReport.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testreport
{
namespace
{

// "0", "false", "no" and "off" (any case) switch the report off; any other value, and a
// flag without a value, switches it on.
bool IsOn(const char* value)
{
    std::string text(value);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !(text == "0" || text == "false" || text == "no" || text == "off");
}

// The value of an environment variable that is set and not empty, else null.
const char* Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Matches "--NAME" or "--NAME=VALUE"; sets `value` to the text after "=" (null without).
bool MatchFlag(const char* argument, const char* name, const char*& value)
{
    if (std::strncmp(argument, "--", 2) != 0)
        return false;
    argument += 2;
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0)
        return false;
    if (argument[length] == '\0')
    {
        value = nullptr;
        return true;
    }
    if (argument[length] != '=')
        return false;
    value = argument + length + 1;
    return true;
}

std::string ProgramName(int argc, char** argv)
{
    if (argc < 1 || !argv || !argv[0] || !*argv[0])
        return "GoogleTest";
    const std::string stem = std::filesystem::path(argv[0]).stem().string();
    return stem.empty() ? std::string("GoogleTest") : stem;
}

// "1", "true", "yes" or "on" (any case) write the JUnit file beside the report, "0",
// "false", "no" or "off" none, any other value names the folder or file it goes to.
void SetJUnit(GTestReportOptions& options, const char* value)
{
    std::string word(value);
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    options.junit = IsOn(value);
    const bool beside = word == "1" || word == "true" || word == "yes" || word == "on";
    options.junitPath = options.junit && !beside ? std::string(value) : std::string();
}

} // namespace

bool ReadGTestReportOptions(int* argc, char** argv, GTestReportOptions& options)
{
    const int count = argc ? *argc : 0;
    const std::string program = ProgramName(count, argv);
    options.logName = program;
    options.applicationName = program + " (GoogleTest)";
    options.programName = program;

    bool on = false;
    if (const char* value = Environment("TESTREPORT"))
        on = IsOn(value);
    if (const char* value = Environment("TESTREPORT_NAME"))
        options.logName = value;
    if (const char* value = Environment("TESTREPORT_PATH"))
        options.subPath = value;
    if (const char* value = Environment("TESTREPORT_FOLDER"))
        options.folderName = value;
    if (const char* value = Environment("TESTREPORT_JUNIT"))
        SetJUnit(options, value);
    if (const char* value = Environment("TESTREPORT_REQUIRED"))
        options.required = IsOn(value);

    // Our flags are taken out; every other argument keeps its order, argv[count] stays null.
    int kept = count > 0 ? 1 : 0;
    for (int i = kept; i < count; ++i)
    {
        const char* value = nullptr;
        if (MatchFlag(argv[i], "testreport", value))
            on = value ? IsOn(value) : true;
        else if (MatchFlag(argv[i], "testreport_name", value) && value)
            options.logName = value;
        else if (MatchFlag(argv[i], "testreport_path", value) && value)
            options.subPath = value;
        else if (MatchFlag(argv[i], "testreport_folder", value) && value)
            options.folderName = value;
        else if (MatchFlag(argv[i], "testreport_junit", value))
            SetJUnit(options, value ? value : "1");
        else if (MatchFlag(argv[i], "testreport_required", value))
            options.required = value ? IsOn(value) : true;
        else
        {
            argv[kept++] = argv[i];
            continue;
        }
    }
    if (argc && kept != count)
    {
        argv[kept] = nullptr;
        *argc = kept;
    }
    return on;
}

void InstallGTestReport(int* argc, char** argv)
{
    GTestReportOptions options;
    if (!ReadGTestReportOptions(argc, argv, options))
        return;
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new GTestReportListener(std::move(options)));
}

} // namespace testreport
