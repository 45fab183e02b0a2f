// The fragment file writer: Open, Close and Write of a record, under the fragment lock.
#include <testreport/TestLog.h>

#include "suitelog/DurableFile.h"
#include "suitelog/SuiteObserver.h"
#include "testlog/MessageLine.h"
#include "testlog/ProcessLocks.h"
#include "testlog/SharedFile.h"
#include "testlog/StreamFailure.h"

#include <baseutil/TextConvert.h>

#include <cerrno>
#include <ios>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

namespace platform = testreport::platform;

using testreport::g_FragmentFileLock;
using testreport::ThrowStdioFailure;
using testreport::ThrowStreamFailure;

namespace
{

using Guard = std::lock_guard<platform::ProcessLock>;

std::string_view PathOf(const CSafeString& path)
{
    return path;
}

// The failures of Write, raised out of line so that the message path stays compact.
[[noreturn]] void RaiseNoFileToWrite(const CSafeString& path)
{
    ThrowStreamFailure("Internal Error: cannot write to temp file " + std::string(PathOf(path)) +
                       ".");
}

// One line, built in a buffer that the fragment lock guards, so no message allocates
// once the buffer has grown to the usual line length.
std::string& LineBuffer()
{
    static std::string line;
    return line;
}

constexpr std::size_t kLineBufferKeep = 1 << 20;

} // namespace

void CTestLog::Open()
{
    {
        Guard guard(g_FragmentFileLock);
        try
        {
            if (OpenFile())
                CloseLocked();
            // Allocated first, so that a lack of memory leaves no stream open.
            auto shared = std::make_shared<SharedFile>(nullptr);
            const char* path = m_TestFileName.get();
            if (const std::error_code error = platform::OpenAppendText(path ? path : "", m_File))
                ThrowStreamFailure("Internal Error: Couldn't open temp file " +
                                       std::string(PathOf(m_TestFileName)) + " for writing",
                                   error, PathOf(m_TestFileName));
            shared->file = m_File;
            m_SharedFile = std::move(shared);
            m_OwnsFile = true;
        }
        catch (const std::ios_base::failure&)
        {
            m_FileFailed = true;
            m_File = nullptr;
            m_OwnsFile = false;
            m_SharedFile.reset();
            throw;
        }
    }
    // Outside the fragment lock: the observer (the journal) has a lock of its own.
    if (testreport::SuiteObserver* observer = testreport::InstalledSuiteObserver())
        observer->RecordOpened(*this);
}

void CTestLog::Close()
{
    bool closedOwnFile = false;
    {
        Guard guard(g_FragmentFileLock);
        closedOwnFile = OpenFile() && m_OwnsFile;
        try
        {
            CloseLocked();
        }
        catch (const std::ios_base::failure&)
        {
            m_FileFailed = true;
            throw;
        }
    }
    // Outside the fragment lock: the observer (the journal) has a lock of its own.
    if (!closedOwnFile)
        return;
    if (testreport::SuiteObserver* observer = testreport::InstalledSuiteObserver())
        observer->RecordClosed(*this);
}

// A record that shares another record's handle only lets go of it. The owner first tells
// its copies that the file is closed.
void CTestLog::CloseLocked()
{
    std::FILE* file = OpenFile();
    if (!file)
        return;
    const bool owned = m_OwnsFile;
    if (owned)
        m_SharedFile->file = nullptr;
    m_File = nullptr;
    m_OwnsFile = false;
    m_SharedFile.reset();
    if (!owned)
        return;
    // With the sync switch the fragment's data are on the device before the journal notes
    // the record closed; a sync that fails is a close that failed. The first failure's
    // reason is the one reported.
    bool failed = false;
    std::error_code reason;
    if (testreport::SyncOnCloseWanted())
    {
        if (std::fflush(file) == EOF)
        {
            reason = std::error_code(errno, std::generic_category());
            failed = true;
        }
        else if ((reason = platform::SyncStream(file)))
            failed = true;
    }
    if (std::fclose(file) == EOF && !failed)
    {
        reason = std::error_code(errno, std::generic_category());
        failed = true;
    }
    if (failed)
        ThrowStreamFailure("Internal error: unable to close temp file", reason,
                           PathOf(m_TestFileName));
}

void CTestLog::Write(TEST_STATUS status, const char* message, const char* style)
{
    if (m_FileFailed)
        return;
    Guard guard(g_FragmentFileLock);
    try
    {
        WriteLocked(status, message, style);
    }
    catch (const std::ios_base::failure&)
    {
        m_FileFailed = true;
        throw;
    }
}

void CTestLog::WriteLocked(TEST_STATUS status, const char* message, const char* style)
{
    std::FILE* const file = OpenFile();
    if (!file)
        RaiseNoFileToWrite(m_TestFileName);
    std::string& line = LineBuffer();
    testreport::BuildMessageLine(line, status, message ? message : "", style);
    const int written = std::fputs(line.c_str(), file);
    const int writeError = errno;
    if (line.capacity() > kLineBufferKeep)
        std::string().swap(line);
    if (written == EOF)
        ThrowStdioFailure("Internal Error: Couldn't write string to temp file. (error code: ", file,
                          writeError, PathOf(m_TestFileName));
    if (std::fflush(file) == EOF)
        ThrowStdioFailure("Internal Error: Couldn't flush temp file. (error code: ", file, errno,
                          PathOf(m_TestFileName));
}

void CTestLog::Write(TEST_STATUS status, const wchar_t* message, const wchar_t* style)
{
    // Declared in this order, the style's text is released first, also on an exception.
    const CUtf8Text utf8Message = Utf16ToUtf8(basic_sv_wrap<wchar_t>(message));
    const CUtf8Text utf8Style = Utf16ToUtf8(basic_sv_wrap<wchar_t>(style));
    Write(status, utf8Message.get(), utf8Style.get());
}
