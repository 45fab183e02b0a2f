// Real stream failures of a test log record on POSIX: a full device for writes and flushes,
// and a file descriptor closed behind the stream for closes. Also checks which record
// closes a shared handle by looking at the process's open descriptors.
#include "testlog/TestLogSupport.h"

#include <testreport/TestLog.h>
#include <testreport/TestStatus.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using testlogtest::ExpectStreamFailure;
using testlogtest::FragmentFolder;
using testsupport::OnDisk;

namespace
{

// A device that opens like a normal file but refuses every byte that reaches it, so a failure
// shows up only once buffered text leaves the stream.
const char* const kFullDevice = "/dev/full";

// The descriptors of this process that refer to the file at `path` (same device and inode).
std::vector<int> DescriptorsOf(const std::string& path)
{
    // An empty result means either that the path cannot be looked up or that no descriptor refers
    // to it. The scan opens nothing itself, so it never adds to the count it reports.
    std::vector<int> found;
    struct stat target;
    if (::stat(path.c_str(), &target) != 0)
        return found;
    const long limit = ::sysconf(_SC_OPEN_MAX);
    // sysconf gives -1 when there is no fixed limit, and a huge limit would make the loop slow. A
    // limit of 1024 scans 0 to 1023, while -1 or 1048576 scans 0 to 65535.
    for (int fd = 0; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd)
    {
        struct stat info;
        // fstat fails for numbers that are not open, which skips them. Device and inode are
        // compared because a descriptor does not carry the path it was opened with.
        if (::fstat(fd, &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino)
            found.push_back(fd);
    }
    return found;
}

// Closes the one descriptor that the record's stream writes through, so that the stream's
// own close fails later.
void CloseBehindTheStream(const std::string& path)
{
    const std::vector<int> fds = DescriptorsOf(path);
    // Exactly one match is required, or the wrong descriptor might be closed. A failed ASSERT
    // returns from this helper only, and the calling test runs on.
    ASSERT_EQ(fds.size(), 1u) << path;
    // The FILE still holds the number, so its later close fails with a bad descriptor. The number
    // is free for reuse meanwhile, so callers open no other file before the close they expect to
    // fail.
    ASSERT_EQ(::close(fds.front()), 0);
}

// The error indicator that the C runtime reports on a stream whose flush to a full device
// failed; the record reports the same number.
int ErrorIndicatorAfterFailedFlush()
{
    std::FILE* stream = std::fopen(kFullDevice, "a");
    if (!stream)
        return -1;
    std::fputs("x", stream);
    // One character stays in the buffer, so fputs succeeds and the flush is the first step to
    // reach the device.
    std::fflush(stream);
    // The indicator has to be read before fclose, after which the stream may not be used.
    const int indicator = std::ferror(stream);
    std::fclose(stream);
    return indicator;
}

// The error indicator after a write too large for the stream's buffer failed.
int ErrorIndicatorAfterFailedWrite(const std::string& text)
{
    std::FILE* stream = std::fopen(kFullDevice, "a");
    if (!stream)
        return -1;
    std::fputs(text.c_str(), stream);
    const int indicator = std::ferror(stream);
    std::fclose(stream);
    return indicator;
}

bool FullDeviceAvailable()
{
    std::FILE* stream = std::fopen(kFullDevice, "a");
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

// Longer than any stream buffer, so fputs has to write it out at once and fails.
const std::string kHugeText(1 << 20, 'x');

} // namespace

// The expected number is measured at run time because the C standard promises only a nonzero value
// from ferror.
TEST(TestLogFailure, FlushToAFullDeviceFailsAndTheRecordWritesNothingMore)
{
    if (!FullDeviceAvailable())
        GTEST_SKIP() << kFullDevice << " is not available";
    const int indicator = ErrorIndicatorAfterFailedFlush();
    ASSERT_NE(indicator, 0);

    CTestLog log("T", kFullDevice, 1);
    log.Open();
    ExpectStreamFailure([&] { log.Write(TS_FAIL, "x"); },
                        "Internal Error: Couldn't flush temp file. (error code: " +
                            std::to_string(indicator) + ")");
    // The handle stays open; the record is silent from now on.
    EXPECT_TRUE(log.IsOpen());
    // The device is still full, so any further attempt to write would fail again. Not throwing
    // shows that the record no longer tries, for narrow text, wide text and the header alike.
    EXPECT_NO_THROW(log.Write(TS_FAIL, "x"));
    EXPECT_NO_THROW(log.Write(TS_FAIL, L"x"));
    EXPECT_NO_THROW(log.GenerateTempHeader());
}

TEST(TestLogFailure, WriteLongerThanTheBufferToAFullDeviceFails)
{
    if (!FullDeviceAvailable())
        GTEST_SKIP() << kFullDevice << " is not available";
    const int indicator = ErrorIndicatorAfterFailedWrite(kHugeText);
    ASSERT_NE(indicator, 0);

    const std::string writeText = "Internal Error: Couldn't write string to temp file. (error "
                                  "code: " +
                                  std::to_string(indicator) + ")";
    // Widening character by character works here because the text is all 'x'. It gives 1048576
    // wide characters.
    const std::wstring hugeWide(kHugeText.begin(), kHugeText.end());
    const struct
    {
        const char* what;
        bool wide;
    } cases[] = {{"narrow", false}, {"wide", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh record, since one failure silences a record for good.
        CTestLog log("T", kFullDevice, 1);
        log.Open();
        if (c.wide)
            ExpectStreamFailure([&] { log.Write(TS_INFO, hugeWide.c_str()); }, writeText);
        else
            ExpectStreamFailure([&] { log.Write(TS_INFO, kHugeText.c_str()); }, writeText);
        EXPECT_TRUE(log.IsOpen());
        EXPECT_NO_THROW(log.Write(TS_FAIL, kHugeText.c_str()));
        EXPECT_NO_THROW(log.GenerateTempHeader());
    }
}

TEST(TestLogFailure, FragmentHeadToAFullDeviceFails)
{
    if (!FullDeviceAvailable())
        GTEST_SKIP() << kFullDevice << " is not available";
    // The header can fail at either of two steps, each with its own message, so both indicators
    // are measured.
    const int flushIndicator = ErrorIndicatorAfterFailedFlush();
    const int writeIndicator = ErrorIndicatorAfterFailedWrite(kHugeText);
    ASSERT_NE(flushIndicator, 0);
    ASSERT_NE(writeIndicator, 0);

    // The length of the name picks the step that fails: "T" fits in the buffer and fails at the
    // flush, while a name of 1048576 characters overflows it and fails at the write.
    const struct
    {
        const char* what;
        std::string name;
        std::string text;
    } cases[] = {
        {"short head: the flush fails", "T",
         "Internal Error: Couldn't flush header to temp file. (error code: " +
             std::to_string(flushIndicator) + ")"},
        {"head longer than the buffer: the write fails", kHugeText,
         "Internal Error: Couldn't write header to temp file. (error code: " +
             std::to_string(writeIndicator) + ")"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestLog log(c.name.c_str(), kFullDevice, 1);
        log.Open();
        ExpectStreamFailure([&] { log.GenerateTempHeader(); }, c.text);
        EXPECT_TRUE(log.IsOpen());
        EXPECT_NO_THROW(log.GenerateTempHeader());
        EXPECT_NO_THROW(log.Write(TS_FAIL, "x"));
    }
}

TEST(TestLogFailure, FailingCloseDropsTheHandleAndTheRecordWritesNothingMore)
{
    FragmentFolder folder;
    const std::string path = folder.path("close.html");
    CTestLog log("T", path.c_str(), 1);
    log.Open();
    // This entry reaches the file before the descriptor is closed, which is why it is still there
    // in the final comparison.
    log.Write(TS_INFO, "one");
    CloseBehindTheStream(path);

    ExpectStreamFailure([&] { log.Close(); }, testlogtest::kCloseFailureText);
    EXPECT_FALSE(log.IsOpen());
    // The failed close already dropped the handle, so a second Close has nothing to do and does
    // not throw.
    EXPECT_NO_THROW(log.Close());

    // Opening again gives a handle but does not lift the silence: the file must end up holding
    // only the entry "one".
    log.Open();
    EXPECT_TRUE(log.IsOpen());
    EXPECT_NO_THROW(log.Write(TS_INFO, "silent"));
    EXPECT_NO_THROW(log.GenerateTempHeader());
    log.Close();
    EXPECT_EQ(folder.read("close.html"),
              OnDisk("<DIV><DIV class='label'>INFO</DIV><DIV class='content'>one</DIV></DIV>\n"));
}

TEST(TestLogFailure, OpenWhoseCloseOfTheOldHandleFailsOpensNothing)
{
    FragmentFolder folder;
    const std::string first = folder.path("first.html");
    CTestLog log("T", first.c_str(), 1);
    log.Open();
    CloseBehindTheStream(first);
    // The new name takes effect at the next Open; until then the record keeps the handle of the
    // first file.
    log.TestFileName(folder.path("second.html").c_str());

    ExpectStreamFailure([&] { log.Open(); }, testlogtest::kCloseFailureText);
    EXPECT_FALSE(log.IsOpen());
    // Open closes the old handle before it touches the new path, so a failure there leaves the
    // second file uncreated.
    EXPECT_FALSE(folder.exists("second.html"));
    EXPECT_NO_THROW(log.Close());
}

TEST(TestLogFailure, DestructorSwallowsAFailingClose)
{
    FragmentFolder folder;
    const std::string path = folder.path("destroyed.html");
    auto log = std::make_unique<CTestLog>("T", path.c_str(), 1);
    log->Open();
    CloseBehindTheStream(path);
    // Destructors are noexcept by default, so an exception escaping from this one would end the
    // whole test program.
    EXPECT_NO_THROW(log.reset());
}

TEST(TestLogHandles, OnlyTheRecordThatOpenedTheFileClosesIt)
{
    FragmentFolder folder;
    const std::string path = folder.path("owned.html");
    CTestLog owner("T", path.c_str(), 1);
    owner.Open();
    ASSERT_EQ(DescriptorsOf(path).size(), 1u);
    // Opening again closes the first handle.
    owner.Open();
    EXPECT_EQ(DescriptorsOf(path).size(), 1u);
    {
        CTestLog copy(owner);
        copy.Close();
        EXPECT_EQ(DescriptorsOf(path).size(), 1u);
        // This copy is never closed explicitly. Its destructor at the end of the block must leave
        // the shared file open too, which the count after the block checks.
        CTestLog another(owner);
    }
    EXPECT_EQ(DescriptorsOf(path).size(), 1u);

    // Unlike a copy, a move hands over ownership: the count stays at one, and now it is the new
    // record's Close that brings it to zero.
    CTestLog moved(std::move(owner));
    EXPECT_EQ(DescriptorsOf(path).size(), 1u);
    moved.Close();
    EXPECT_TRUE(DescriptorsOf(path).empty());
}

TEST(TestLogHandles, CopyAssignmentClosesTheFileTheTargetOwns)
{
    FragmentFolder folder;
    const std::string targetPath = folder.path("target.html");
    const std::string sourcePath = folder.path("source.html");
    CTestLog target("Target", targetPath.c_str(), 1);
    target.Open();
    CTestLog source("Source", sourcePath.c_str(), 2);
    source.Open();
    ASSERT_EQ(DescriptorsOf(targetPath).size(), 1u);

    // Assignment must close the target's own file first, or its descriptor would leak once the
    // handle is replaced.
    target = source;
    EXPECT_TRUE(DescriptorsOf(targetPath).empty());
    // The target now shares the source's file without owning it.
    target.Write(TS_INFO, "via copy");
    target.Close();
    // The target's Close gave up only its share, so the source can still write.
    EXPECT_EQ(DescriptorsOf(sourcePath).size(), 1u);
    source.Write(TS_INFO, "via source");
    // The file is read while the source is still open, so both entries must already be flushed.
    // They stand in call order because both records write through one handle.
    EXPECT_EQ(
        folder.read("source.html"),
        OnDisk("<DIV><DIV class='label'>INFO</DIV><DIV class='content'>via copy</DIV></DIV>\n"
               "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>via source</DIV></DIV>\n"));
}

TEST(TestLogHandles, MoveAssignmentClosesTheFileTheTargetOwns)
{
    FragmentFolder folder;
    const std::string targetPath = folder.path("target.html");
    const std::string sourcePath = folder.path("source.html");
    CTestLog target("Target", targetPath.c_str(), 1);
    target.Open();
    CTestLog source("Source", sourcePath.c_str(), 2);
    source.Open();

    target = std::move(source);
    EXPECT_TRUE(DescriptorsOf(targetPath).empty());
    EXPECT_EQ(DescriptorsOf(sourcePath).size(), 1u);
    // After a move the target owns the source's file, so this Close really closes it, where the
    // same call after a copy assignment does not.
    target.Close();
    EXPECT_TRUE(DescriptorsOf(sourcePath).empty());
}
