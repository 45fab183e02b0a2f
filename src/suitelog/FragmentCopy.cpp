// The fragment copy: block reads and a line scanner over them.
#include "suitelog/FragmentCopy.h"

#include "platform/platform.h"
#include "testlog/FragmentHead.h"

#include <cstring>
#include <streambuf>

namespace testreport
{

namespace
{

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kStreamPiece = 1023;

// Turns CR LF into LF in place and returns the new size. A CR at the very end is left for
// the caller, which cannot know yet whether a LF follows in the next block.
std::size_t TranslateCrLf(char* data, std::size_t size)
{
    std::size_t out = 0;
    for (std::size_t in = 0; in < size; ++in)
    {
        if (data[in] == '\r' && in + 1 < size && data[in + 1] == '\n')
            continue;
        data[out++] = data[in];
    }
    return out;
}

} // namespace

FragmentCopier::FragmentCopier(std::ostream& report) : m_Report(report), m_Block(kBlockSize + 1)
{
}

void FragmentCopier::Copy(std::istream& fragment)
{
    Scan scan;
    std::streambuf& source = *fragment.rdbuf();
    // With CR LF translation, m_Block[0] may hold a CR carried over from the block before.
    std::size_t carried = 0;
    for (;;)
    {
        const std::streamsize read =
            source.sgetn(m_Block.data() + carried, static_cast<std::streamsize>(kBlockSize));
        if (read <= 0)
            break;
        // sgetn stops short only where the next character would be end-of-file, so a
        // short block is the last one and the read that would find nothing is saved.
        const bool last = read < static_cast<std::streamsize>(kBlockSize);
        std::size_t size = carried + static_cast<std::size_t>(read);
        carried = 0;
        if (platform::kTextModeUsesCrLf)
        {
            size = TranslateCrLf(m_Block.data(), size);
            if (m_Block[size - 1] == '\r')
            {
                --size;
                carried = 1;
            }
        }
        ScanBlock(scan, m_Block.data(), size);
        if (carried)
            m_Block[0] = '\r';
        if (last)
            break;
    }
    if (carried)
        ScanBlock(scan, "\r", 1);
    Finish(scan);
}

// Pieces go to the report stream in parts of less than 1 KiB: a file stream may write a
// larger piece straight to the file past its buffer (libstdc++ does), which would cost a
// system call for every fragment instead of one per buffer of the report.
void FragmentCopier::WriteToReport(const char* data, std::size_t size)
{
    while (size > kStreamPiece)
    {
        m_Report.write(data, static_cast<std::streamsize>(kStreamPiece));
        data += kStreamPiece;
        size -= kStreamPiece;
    }
    if (size != 0)
        m_Report.write(data, static_cast<std::streamsize>(size));
}

void FragmentCopier::ScanBlock(Scan& scan, const char* data, std::size_t size)
{
    Cursor at{data, data + size, scan.state == LineState::CopyingLine ? data : nullptr};
    while (at.p < at.end)
    {
        switch (scan.state)
        {
        case LineState::LineStart:
            StartLine(scan, at);
            break;
        case LineState::MatchingHead:
            MatchHead(scan, at);
            break;
        case LineState::CopyingLine:
            CopyLines(scan, at);
            break;
        case LineState::SkippingHead:
            SkipHead(scan, at);
            break;
        }
    }
    FlushRun(at, at.end);
}

void FragmentCopier::FlushRun(Cursor& at, const char* upTo)
{
    if (at.run && upTo > at.run)
        WriteToReport(at.run, static_cast<std::size_t>(upTo - at.run));
    at.run = nullptr;
}

void FragmentCopier::StartLine(Scan& scan, Cursor& at)
{
    if (*at.p == '\n')
    {
        FlushRun(at, at.p); // an empty line is left out
        ++at.p;
    }
    else if (scan.headPending)
    {
        FlushRun(at, at.p);
        scan.headPending = false;
        scan.matched = 0;
        scan.state = LineState::MatchingHead;
    }
    else
    {
        if (!at.run)
            at.run = at.p;
        scan.state = LineState::CopyingLine;
    }
}

void FragmentCopier::MatchHead(Scan& scan, Cursor& at)
{
    const std::string_view head = kFragmentHeadOpening;
    while (at.p < at.end && scan.matched < head.size() && *at.p == head[scan.matched])
    {
        ++at.p;
        ++scan.matched;
    }
    if (scan.matched == head.size())
    {
        scan.state = LineState::SkippingHead;
    }
    else if (at.p < at.end)
    {
        // Not a head after all: the part that matched is copied, then the rest.
        WriteToReport(head.data(), scan.matched);
        at.run = at.p;
        scan.state = LineState::CopyingLine;
    }
}

// Line after line joins the same run until an empty line or the block's end; only an
// empty line needs the line-start state.
void FragmentCopier::CopyLines(Scan& scan, Cursor& at)
{
    for (;;)
    {
        const void* newline = std::memchr(at.p, '\n', static_cast<std::size_t>(at.end - at.p));
        if (!newline)
        {
            at.p = at.end;
            return;
        }
        at.p = static_cast<const char*>(newline) + 1;
        if (at.p == at.end || *at.p == '\n')
        {
            scan.state = LineState::LineStart;
            return;
        }
    }
}

void FragmentCopier::SkipHead(Scan& scan, Cursor& at)
{
    const void* newline = std::memchr(at.p, '\n', static_cast<std::size_t>(at.end - at.p));
    if (!newline)
    {
        at.p = at.end;
        return;
    }
    at.p = static_cast<const char*>(newline) + 1;
    scan.state = LineState::LineStart;
}

// A last line without a line break gets one.
void FragmentCopier::Finish(Scan& scan)
{
    if (scan.state == LineState::MatchingHead)
    {
        WriteToReport(kFragmentHeadOpening.data(), scan.matched);
        m_Report.put('\n');
    }
    else if (scan.state == LineState::CopyingLine)
    {
        m_Report.put('\n');
    }
}

} // namespace testreport
