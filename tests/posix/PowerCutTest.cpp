// Power cuts for real: a small ext4 file system on a loop device, cut as a power cut cuts it
// (EXT4_IOC_SHUTDOWN without flushing its log), then mounted again. A run writes into it in
// a child process whose HOME is the mounted file system; the child cuts the file system
// itself, right after the calls whose results must survive. Needs root, a loop device,
// losetup, mkfs.ext4 and mount; skips with the reason where the machine does not allow it.
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// From the kernel's ext4 header, which is not installed for user programs.
#ifndef EXT4_IOC_SHUTDOWN
#define EXT4_IOC_SHUTDOWN _IOR('X', 125, __u32)
#endif
constexpr __u32 kGoingNoLogFlush = 2; // EXT4_GOING_FLAGS_NOLOGFLUSH

const std::string kTail = "</DIV>\n</BODY></HTML>\n";

// A command's standard output, and whether it exited with 0.
bool RunCommand(const std::string& command, std::string* output = nullptr)
{
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[512];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    const int status = ::pclose(pipe);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (output)
        *output = text;
    return status == 0;
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// A 32 MiB ext4 image on a loop device, mounted at `Mount()`. Setup() gives the reason why
// the machine does not allow it, or the empty text.
class LoopFileSystem
{
public:
    std::string Setup()
    {
        if (::geteuid() != 0)
            return "not root";
        if (!RunCommand("command -v losetup && command -v mkfs.ext4 && command -v mount"))
            return "losetup, mkfs.ext4 or mount missing";
        m_Image = m_Folder.path() / "image";
        m_Mount = m_Folder.path() / "mnt";
        fs::create_directory(m_Mount);
        {
            std::ofstream(m_Image, std::ios::binary).close();
        }
        fs::resize_file(m_Image, 32u << 20);
        if (!RunCommand("mkfs.ext4 -q -F " + Quoted(m_Image)))
            return "mkfs.ext4 failed";
        if (!RunCommand("losetup -f --show " + Quoted(m_Image), &m_Device) || m_Device.empty())
            return "no loop device";
        if (!MountAgain())
            return "cannot mount an ext4 loop device";
        return "";
    }

    bool MountAgain()
    {
        m_Mounted = RunCommand("mount -t ext4 " + m_Device + " " + Quoted(m_Mount));
        return m_Mounted;
    }

    bool Unmount()
    {
        m_Mounted = !RunCommand("umount " + Quoted(m_Mount));
        return !m_Mounted;
    }

    ~LoopFileSystem()
    {
        if (m_Mounted)
            Unmount();
        if (!m_Device.empty())
            RunCommand("losetup -d " + m_Device);
    }

    const fs::path& Mount() const { return m_Mount; }
    const fs::path& Outside() const { return m_Folder.path(); }

private:
    testsupport::TempDir m_Folder;
    fs::path m_Image;
    fs::path m_Mount;
    std::string m_Device;
    bool m_Mounted = false;
};

// Cuts the file system at `mount` as a power cut would: what its log holds is lost.
bool CutPower(const fs::path& mount)
{
    const int fd = ::open(mount.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    __u32 flags = kGoingNoLogFlush;
    const bool cut = ::ioctl(fd, EXT4_IOC_SHUTDOWN, &flags) == 0;
    ::close(fd);
    return cut;
}

// Runs `run` in a child whose Documents folder is on the mounted file system; the child
// writes what it reports into `notes` (outside it) and cuts the power when `run` returns.
// Returns the child's failure, or the empty text.
std::string InChild(const LoopFileSystem& loop, const std::function<void(std::ofstream&)>& run)
{
    const fs::path notesPath = loop.Outside() / "notes";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        int code = 0;
        try
        {
            ::setenv("HOME", loop.Mount().c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (loop.Mount() / ".config").c_str(), 1);
            std::ofstream notes(notesPath, std::ios::binary);
            run(notes);
            notes.close();
            code = CutPower(loop.Mount()) ? 0 : 3;
        }
        catch (...)
        {
            code = 2;
        }
        std::_Exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return "cannot run the child";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status) == 3 ? "the shutdown ioctl failed" : "the run failed";
    return "";
}

std::vector<std::string> NoteLines(const LoopFileSystem& loop)
{
    return testsupport::SplitLines(testsupport::ReadFileBytes(loop.Outside() / "notes"));
}

// Record i's name and verdict: every third one fails.
std::string RecordName(int i)
{
    return "Record " + std::to_string(i);
}
bool RecordFails(int i)
{
    return i % 3 == 0;
}

void AddRecord(CTestSuiteLog& suite, int i, bool close)
{
    suite.AddTestLog(RecordName(i).c_str());
    CTestLog& record = *suite.CurrentTestLog();
    record.IsActualTest(true);
    record.GenerateTempHeader();
    for (int line = 0; line < 20; ++line)
        record.Write(TS_INFO, ("message " + std::to_string(line) + " of " + RecordName(i)).c_str());
    if (RecordFails(i))
    {
        record.Write(TS_FAIL, "the voltage is out of range");
        record.IncrFailures();
        record.TestStatus(TS_FAIL);
    }
    if (close)
        record.Close();
}

} // namespace

// A complete run, cut right after CreateReportFile and AttemptDeleteTempFiles return: the
// report is whole, byte for byte as it was written.
TEST(PowerCut, AReportWrittenBeforeTheCutIsWhole)
{
    testsupport::EnvGuard sync("ZK_SYNC_ON_CLOSE", std::nullopt);
    LoopFileSystem loop;
    const std::string reason = loop.Setup();
    if (!reason.empty())
        GTEST_SKIP() << "power cut not possible here: " << reason;

    const std::string failure =
        InChild(loop,
                [&](std::ofstream& notes)
                {
                    CTestSuiteLog suite("Cut", "Power", nullptr, true, "App");
                    for (int i = 1; i <= 30; ++i)
                        AddRecord(suite, i, true);
                    suite.CreateReportFile();
                    suite.AttemptDeleteTempFiles();
                    const std::string path{std::string_view(suite.GetReportFilePath())};
                    notes << path << "\n" << testsupport::ReadFileBytes(path);
                });
    ASSERT_EQ("", failure);
    ASSERT_TRUE(loop.Unmount());
    ASSERT_TRUE(loop.MountAgain());

    const std::string notes = testsupport::ReadFileBytes(loop.Outside() / "notes");
    const std::size_t end = notes.find('\n');
    ASSERT_NE(std::string::npos, end);
    const std::string written = notes.substr(end + 1);
    ASSERT_GT(written.size(), kTail.size());
    ASSERT_EQ(kTail, written.substr(written.size() - kTail.size()));
    const fs::path report = notes.substr(0, end);
    ASSERT_TRUE(fs::exists(report)) << report;
    EXPECT_EQ(written.size(), fs::file_size(report));
    EXPECT_TRUE(testsupport::ReadFileBytes(report) == written) << "the report differs";
}

// With ZK_SYNC_ON_CLOSE=1, a cut in the middle of a run: every record closed before the cut
// is in the report that testreport-recover rebuilds, with its verdict and its lines.
TEST(PowerCut, WithTheSyncSwitchEveryClosedRecordIsRecovered)
{
    testsupport::EnvGuard sync("ZK_SYNC_ON_CLOSE", std::string("1"));
    LoopFileSystem loop;
    const std::string reason = loop.Setup();
    if (!reason.empty())
        GTEST_SKIP() << "power cut not possible here: " << reason;
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
                          "testreport-recover" / "testreport-recover";
    if (!fs::exists(tool))
        GTEST_SKIP() << "testreport-recover is not built at " << tool;

    constexpr int kClosed = 12;
    const std::string failure =
        InChild(loop,
                [&](std::ofstream& notes)
                {
                    CTestSuiteLog suite("Cut", "Power", nullptr, true, "App");
                    notes << suite.GetLogDirectoryName() << "\n";
                    notes.flush();
                    for (int i = 1; i <= kClosed; ++i)
                        AddRecord(suite, i, true);
                    AddRecord(suite, kClosed + 1, false);
                    // Cut while the last record is open; the suite
                    // log is never destroyed.
                    notes.close();
                    if (!CutPower(std::getenv("HOME")))
                        std::_Exit(3);
                    std::_Exit(0);
                });
    ASSERT_EQ("", failure);
    ASSERT_TRUE(loop.Unmount());
    ASSERT_TRUE(loop.MountAgain());

    const std::vector<std::string> notes = NoteLines(loop);
    ASSERT_EQ(1u, notes.size());
    std::string recovered;
    ASSERT_TRUE(RunCommand(Quoted(tool) + " " + Quoted(notes[0]), &recovered)) << recovered;
    const std::string report = testsupport::ReadFileBytes(recovered);
    for (int i = 1; i <= kClosed; ++i)
    {
        SCOPED_TRACE(RecordName(i));
        const std::size_t at =
            report.rfind("<DIV id='test-header'>", report.find(">" + RecordName(i) + "</A>"));
        ASSERT_NE(std::string::npos, at);
        const std::string header = report.substr(at, report.find('\n', at) - at);
        const std::string verdict =
            RecordFails(i) ? "'>Failed</DIV></DIV>" : "'>Passed</DIV></DIV>";
        ASSERT_GE(header.size(), verdict.size());
        EXPECT_EQ(verdict, header.substr(header.size() - verdict.size()));
        EXPECT_NE(std::string::npos, report.find("message 19 of " + RecordName(i) + "<", at));
    }
}
