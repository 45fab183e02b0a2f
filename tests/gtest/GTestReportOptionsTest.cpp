// The report options of a GoogleTest program: environment, command line, which wins, and
// which arguments are taken out of argv.
#include <testreport/gtest/GTestReport.h>

#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Feeds ReadGTestReportOptions tables of environment values and arguments and compares the options
// it fills in and the arguments it leaves. The reader edits argc and argv in place, so each case
// gets a fresh, writable, null-terminated argv, built after the case's variables are set. The
// first test varies the main switch, names and paths together; the JUnit and required-report tests
// go through OptionsOf, which sets one variable and passes at most one argument.
struct OptionsCase
{
    const char* what;
    // Set after every name in kVariables has been cleared, so a variable not listed here is unset
    // for the case.
    std::vector<std::pair<const char*, const char*>> environment;
    std::vector<std::string> arguments;
    // The expected return value of ReadGTestReportOptions, not a field of the options.
    bool on;
    const char* logName;
    const char* subPath;
    const char* folderName;
    // The whole argv expected afterwards, program name included and in the original order.
    std::vector<std::string> remaining;
};

// Cleared before each case, so that values from the shell or build that runs the tests cannot
// change the defaults being checked.
const char* const kVariables[] = {"TESTREPORT", "TESTREPORT_NAME", "TESTREPORT_PATH",
                                  "TESTREPORT_FOLDER"};

TEST(GTestReportOptions, EnvironmentAndCommandLineWithTheCommandLineWinning)
{
    // With TESTREPORT=1 and --testreport=off the flag wins, and it is removed although it switches
    // the report off. "--testreport_name" without "=" is not taken as a flag and stays. Without a
    // name from either source, the log is named after argv[0]: "/opt/tests/hub_tests.exe" gives
    // "hub_tests".
    const OptionsCase cases[] = {
        {"nothing set: off, with the defaults",
         {},
         {"hub_tests", "--gtest_filter=Hub.*"},
         false,
         "hub_tests",
         "GoogleTest",
         "",
         {"hub_tests", "--gtest_filter=Hub.*"}},
        {"--testreport switches on and is taken out",
         {},
         {"hub_tests", "--testreport", "--gtest_repeat=2"},
         true,
         "hub_tests",
         "GoogleTest",
         "",
         {"hub_tests", "--gtest_repeat=2"}},
        {"every flag, each taken out",
         {},
         {"hub_tests", "--testreport=1", "--testreport_name=Nightly", "--testreport_path=CI\\Linux",
          "--testreport_folder=Lab 2"},
         true,
         "Nightly",
         "CI\\Linux",
         "Lab 2",
         {"hub_tests"}},
        {"the environment alone",
         {{"TESTREPORT", "1"},
          {"TESTREPORT_NAME", "Nightly"},
          {"TESTREPORT_PATH", "CI"},
          {"TESTREPORT_FOLDER", "Lab"}},
         {"hub_tests"},
         true,
         "Nightly",
         "CI",
         "Lab",
         {"hub_tests"}},
        {"flags win over the environment",
         {{"TESTREPORT", "1"}, {"TESTREPORT_NAME", "FromEnvironment"}},
         {"hub_tests", "--testreport=off", "--testreport_name=FromFlag"},
         false,
         "FromFlag",
         "GoogleTest",
         "",
         {"hub_tests"}},
        {"off words in any case; empty variables count as unset",
         {{"TESTREPORT", "FALSE"}, {"TESTREPORT_NAME", ""}},
         {"hub_tests"},
         false,
         "hub_tests",
         "GoogleTest",
         "",
         {"hub_tests"}},
        {"look-alikes stay for GoogleTest",
         {},
         {"hub_tests", "--testreportx", "-testreport", "--testreport_name", "--gtest_brief=1"},
         false,
         "hub_tests",
         "GoogleTest",
         "",
         {"hub_tests", "--testreportx", "-testreport", "--testreport_name", "--gtest_brief=1"}},
        {"the program's file name without folder and extension",
         {},
         {"/opt/tests/hub_tests.exe", "--testreport"},
         true,
         "hub_tests",
         "GoogleTest",
         "",
         {"/opt/tests/hub_tests.exe"}},
    };
    for (const OptionsCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The guards must live until the end of the iteration, past the call that reads the
        // environment; a guard local to the loops below would end too soon.
        std::vector<std::unique_ptr<testsupport::EnvGuard>> guards;
        // Clearing comes first: done after the loop below, it would wipe out the case's own
        // values.
        for (const char* name : kVariables)
            guards.push_back(std::make_unique<testsupport::EnvGuard>(name, std::nullopt));
        for (const auto& [name, value] : c.environment)
            guards.push_back(std::make_unique<testsupport::EnvGuard>(name, value));

        // A copy, because argv needs writable characters and the case is const.
        std::vector<std::string> storage = c.arguments;
        // Holds pointers into storage, so storage must not grow or change its strings from here
        // on.
        std::vector<char*> argv;
        for (std::string& argument : storage)
            argv.push_back(argument.data());
        // A real argv ends with a null pointer that argc does not count.
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());

        testreport::GTestReportOptions options;
        EXPECT_EQ(c.on, testreport::ReadGTestReportOptions(&argc, argv.data(), options));
        EXPECT_EQ(c.logName, options.logName);
        EXPECT_EQ(c.subPath, options.subPath);
        EXPECT_EQ(c.folderName, options.folderName);
        // The same in every case, also where the log is called "Nightly": the application name
        // follows the program file, not the name option.
        EXPECT_EQ("hub_tests (GoogleTest)", options.applicationName);
        // Uses argc as the call left it. In the case with every flag it drops from 5 to 1, so only
        // "hub_tests" is compared.
        const std::vector<std::string> remaining(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(c.remaining, remaining);
        // The terminating null must move down with the arguments: with one argument left, argv[1]
        // is null.
        EXPECT_EQ(nullptr, argv[static_cast<std::size_t>(argc)]);
    }
}

// "environment / argument" of a case, for its trace.
std::string CaseText(const char* environment, const char* argument)
{
    // A std::string cannot be made from a null pointer, so null gets a word of its own; for
    // example "ci/junit / (none)".
    return std::string(environment ? environment : "(unset)") + " / " +
           (argument ? argument : "(none)");
}

// The options of "hub_tests [argument]" with `variable` set to `environment` (null: unset);
// `argc` receives the arguments left.
testreport::GTestReportOptions OptionsOf(const char* variable, const char* environment,
                                         const char* argument, int& argc)
{
    // An empty string sets the variable to nothing, which differs from null. The guard ends with
    // this function, so the variable must be read before the return.
    testsupport::EnvGuard guard(variable, environment ? std::optional<std::string>(environment)
                                                      : std::nullopt);
    std::vector<std::string> storage = {"hub_tests"};
    if (argument)
        storage.emplace_back(argument);
    // Filled only once storage is complete, since adding a string could move the others and leave
    // these pointers dangling.
    std::vector<char*> argv;
    for (std::string& text : storage)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    // Starts at 1 or 2. Callers expect 1 afterwards, which shows that the flag was taken out.
    argc = static_cast<int>(storage.size());
    testreport::GTestReportOptions options;
    // The returned on/off answer is dropped; the callers look only at the options and at argc.
    testreport::ReadGTestReportOptions(&argc, argv.data(), options);
    return options;
}

TEST(GTestReportOptions, JUnitFileBesideTheReportOrWhereThePathSays)
{
    struct JUnitCase
    {
        const char* environment; // TESTREPORT_JUNIT, null for unset
        const char* argument;    // null for none
        bool junit;
        // Stays empty when the value is just an on word, and holds the value when it is neither an
        // on nor an off word.
        const char* path;
    };
    // "Yes" only switches the file on, while "results" switches it on and becomes the path. The
    // flag replaces the variable entirely: "ci/junit" with --testreport_junit=off leaves no path
    // behind, and "0" with the bare flag is on.
    const JUnitCase cases[] = {
        {nullptr, nullptr, false, ""},
        {nullptr, "--testreport_junit", true, ""},
        {nullptr, "--testreport_junit=1", true, ""},
        {nullptr, "--testreport_junit=Yes", true, ""},
        {nullptr, "--testreport_junit=results", true, "results"},
        {nullptr, "--testreport_junit=out/hub.xml", true, "out/hub.xml"},
        {"ci/junit", nullptr, true, "ci/junit"},
        {"ci/junit", "--testreport_junit=off", false, ""},
        {"0", "--testreport_junit", true, ""},
    };
    for (const JUnitCase& c : cases)
    {
        SCOPED_TRACE(CaseText(c.environment, c.argument));
        int argc = 0;
        const testreport::GTestReportOptions options =
            OptionsOf("TESTREPORT_JUNIT", c.environment, c.argument, argc);
        EXPECT_EQ(c.junit, options.junit);
        EXPECT_EQ(c.path, options.junitPath);
        // The flag is removed also when it says off, so GoogleTest does not get to see it.
        EXPECT_EQ(1, argc);
    }
}

TEST(GTestReportOptions, RequiredReportFromTheEnvironmentOrTheCommandLine)
{
    struct RequiredCase
    {
        const char* environment; // TESTREPORT_REQUIRED, null for unset
        const char* argument;    // null for none
        bool required;
    };
    // The bare flag counts as on. An empty variable gives the same result as an unset one, and the
    // flag wins in both directions: "1" with =0 is off, "no" with the bare flag is on.
    const RequiredCase cases[] = {
        {nullptr, nullptr, false},
        {nullptr, "--testreport_required", true},
        {nullptr, "--testreport_required=1", true},
        {nullptr, "--testreport_required=off", false},
        {"1", nullptr, true},
        {"yes", nullptr, true},
        {"0", nullptr, false},
        {"", nullptr, false},
        {"1", "--testreport_required=0", false},
        {"no", "--testreport_required", true},
    };
    for (const RequiredCase& c : cases)
    {
        SCOPED_TRACE(CaseText(c.environment, c.argument));
        int argc = 0;
        const testreport::GTestReportOptions options =
            OptionsOf("TESTREPORT_REQUIRED", c.environment, c.argument, argc);
        EXPECT_EQ(c.required, options.required);
        EXPECT_EQ(1, argc);
    }
}

} // namespace
