// Where a suite log finds the Documents folder on POSIX: XDG_DOCUMENTS_DIR from user-dirs.dirs
// in $XDG_CONFIG_HOME (default $HOME/.config), else $HOME/Documents; HOME from the environment,
// else the password database.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace suitetest;
using testsupport::EnvGuard;

namespace
{

void WriteUserDirs(const fs::path& configDirectory, const std::string& documentsLine)
{
    fs::create_directories(configDirectory);
    std::ofstream out(configDirectory / "user-dirs.dirs");
    out << "# This file is written by xdg-user-dirs-update\n"
           "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
        << documentsLine
        << "\n"
           "XDG_MUSIC_DIR=\"$HOME/Music\"\n";
}

// The log directory a suite constructed now gets, below `documents`.
void ExpectDocumentsFolder(const fs::path& documents, const std::string& subPath)
{
    CTestSuiteLog::TestSuiteLogCleanup();
    CTestSuiteLog suite("Docs", subPath.c_str(), nullptr, true, nullptr);
    const fs::path stem = documents / "Ombrel Test Suite" / "ZK Reports";
    EXPECT_EQ((stem / subPath / suite.GetLogFileNameDateStamp()).string(),
              suite.GetLogDirectoryName());
    EXPECT_TRUE(fs::is_directory(TempDirectory(suite)));
    ASSERT_NE(nullptr, CTestSuiteLog::GetStemDirectory());
    EXPECT_EQ(stem.string(), CTestSuiteLog::GetStemDirectory());
    CTestSuiteLog::TestSuiteLogCleanup();
}

class SuiteDocuments : public ::testing::Test
{
protected:
    testsupport::DocumentsSandbox m_Sandbox;
    fs::path m_Home = fs::path(*testsupport::GetEnv("HOME"));
};

} // namespace

TEST_F(SuiteDocuments, XdgDocumentsDirWithHomeIsHonoured)
{
    WriteUserDirs(m_Home / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"");
    ExpectDocumentsFolder(m_Home / "Docs", m_Sandbox.uniqueSubPath());
    EXPECT_FALSE(fs::exists(m_Home / "Documents"));
}

TEST_F(SuiteDocuments, AbsoluteXdgDocumentsDirIsHonoured)
{
    testsupport::TempDir elsewhere;
    WriteUserDirs(m_Home / ".config",
                  "XDG_DOCUMENTS_DIR=\"" + (elsewhere.path() / "Papers").string() + "\"");
    ExpectDocumentsFolder(elsewhere.path() / "Papers", m_Sandbox.uniqueSubPath());
}

TEST_F(SuiteDocuments, RelativeXdgDocumentsDirIsIgnored)
{
    WriteUserDirs(m_Home / ".config", "XDG_DOCUMENTS_DIR=\"Docs\"");
    ExpectDocumentsFolder(m_Home / "Documents", m_Sandbox.uniqueSubPath());
    EXPECT_FALSE(fs::exists(m_Home / "Docs"));
}

TEST_F(SuiteDocuments, MissingUserDirsFileGivesHomeDocuments)
{
    ExpectDocumentsFolder(m_Home / "Documents", m_Sandbox.uniqueSubPath());
}

TEST_F(SuiteDocuments, XdgConfigHomeReplacesHomeConfig)
{
    testsupport::TempDir config;
    WriteUserDirs(m_Home / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/FromHomeConfig\"");
    WriteUserDirs(config.path(), "XDG_DOCUMENTS_DIR=\"$HOME/FromXdgConfig\"");
    {
        EnvGuard xdg("XDG_CONFIG_HOME", config.path().string());
        ExpectDocumentsFolder(m_Home / "FromXdgConfig", m_Sandbox.uniqueSubPath() + "/1");
    }
    // A config folder without the file: $HOME/Documents, not the file in $HOME/.config.
    testsupport::TempDir emptyConfig;
    EnvGuard xdg("XDG_CONFIG_HOME", emptyConfig.path().string());
    ExpectDocumentsFolder(m_Home / "Documents", m_Sandbox.uniqueSubPath() + "/2");
}

// Without HOME the home folder comes from the password database. The user-dirs file (in a
// config folder of the test's own) leads from that home into a temporary folder, so that the
// real home is not written to.
TEST(SuiteDocumentsWithoutHome, HomeComesFromThePasswordDatabase)
{
    const passwd* entry = ::getpwuid(::geteuid());
    if (!entry || !entry->pw_dir || !*entry->pw_dir || !fs::is_directory(entry->pw_dir))
        GTEST_SKIP() << "no usable home folder in the password database";
    const std::string passwdHome = entry->pw_dir;

    testsupport::TempDir target;
    testsupport::TempDir config;
    std::string upToRoot;
    for (const auto& part : fs::canonical(passwdHome).relative_path())
    {
        (void)part;
        upToRoot += "/..";
    }
    WriteUserDirs(config.path(), "XDG_DOCUMENTS_DIR=\"$HOME" + upToRoot +
                                     (target.path() / "Docs").string() + "\"");
    EnvGuard home("HOME", std::nullopt);
    EnvGuard xdg("XDG_CONFIG_HOME", config.path().string());
    const std::string subPath = testsupport::UniqueName("nohome");

    CTestSuiteLog::TestSuiteLogCleanup();
    CTestSuiteLog suite("Docs", subPath.c_str(), nullptr, true, nullptr);
    const std::string logDirectory = suite.GetLogDirectoryName();
    // The path still shows where $HOME led: the home folder of the password database.
    EXPECT_EQ(passwdHome + upToRoot + "/",
              logDirectory.substr(0, passwdHome.size() + upToRoot.size() + 1));
    const fs::path expected = target.path() / "Docs" / "Ombrel Test Suite" / "ZK Reports" /
                              subPath / suite.GetLogFileNameDateStamp();
    ASSERT_TRUE(fs::is_directory(expected / "temp"));
    EXPECT_TRUE(fs::equivalent(expected, logDirectory));
    CTestSuiteLog::TestSuiteLogCleanup();
}

// A user without a password entry and without HOME has no home at all. Only root can become
// such a user, in a child process of its own.
TEST(SuiteDocumentsWithoutHome, NoHomeAtAllIsTheDocumentsFailure)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can become a user without a password entry";
    uid_t stranger = 54321;
    while (::getpwuid(stranger))
        ++stranger;
    EnvGuard home("HOME", std::nullopt);
    EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EXIT(
        {
            if (::setuid(stranger) != 0)
                std::_Exit(2);
            CTestSuiteLog::TestSuiteLogCleanup();
            try
            {
                CTestSuiteLog suite("NoHome", "sub", nullptr, true, nullptr);
                std::_Exit(3);
            }
            catch (const CZKRunTimeException& error)
            {
                std::fprintf(stderr, "temporary-directory failure: %s\n", error.what());
                std::_Exit(4);
            }
            catch (const CZKException& error)
            {
                const bool asExpected =
                    std::string(error.what()) ==
                        "Can't retrieve Documents folder path.  Status = -2147024894" &&
                    CTestSuiteLog::GetStemDirectory() == nullptr;
                std::fprintf(stderr, "message: %s\n", error.what());
                std::_Exit(asExpected ? 0 : 5);
            }
        },
        ::testing::ExitedWithCode(0), "message: ");
}
