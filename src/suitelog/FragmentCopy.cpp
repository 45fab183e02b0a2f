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
    const std::string_view head = kFragmentHeadOpening;
    const char* const end = data + size;
    const char* run = scan.state == LineState::CopyingLine ? data : nullptr;
    auto flushRun = [&](const char* upTo)
    {
        if (run && upTo > run)
            WriteToReport(run, static_cast<std::size_t>(upTo - run));
        run = nullptr;
    };

    const char* p = data;
    while (p < end)
    {
        switch (scan.state)
        {
        case LineState::LineStart:
            if (*p == '\n')
            {
                flushRun(p); // an empty line is left out
                ++p;
            }
            else if (scan.headPending)
            {
                flushRun(p);
                scan.headPending = false;
                scan.matched = 0;
                scan.state = LineState::MatchingHead;
            }
            else
            {
                if (!run)
                    run = p;
                scan.state = LineState::CopyingLine;
            }
            break;

        case LineState::MatchingHead:
            while (p < end && scan.matched < head.size() && *p == head[scan.matched])
            {
                ++p;
                ++scan.matched;
            }
            if (scan.matched == head.size())
            {
                scan.state = LineState::SkippingHead;
            }
            else if (p < end)
            {
                // Not a head after all: the part that matched is copied, then the rest.
                WriteToReport(head.data(), scan.matched);
                run = p;
                scan.state = LineState::CopyingLine;
            }
            break;

        case LineState::CopyingLine:
            // Line after line joins the same run until an empty line or the block's end;
            // only an empty line needs the line-start state.
            for (;;)
            {
                const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                if (!newline)
                {
                    p = end;
                    break;
                }
                p = static_cast<const char*>(newline) + 1;
                if (p == end || *p == '\n')
                {
                    scan.state = LineState::LineStart;
                    break;
                }
            }
            break;

        case LineState::SkippingHead:
        {
            const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!newline)
            {
                p = end;
                break;
            }
            p = static_cast<const char*>(newline) + 1;
            scan.state = LineState::LineStart;
            break;
        }
        }
    }
    flushRun(end);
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
