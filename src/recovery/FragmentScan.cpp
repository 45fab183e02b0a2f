// The fragment scanner. A fragment is an optional head line followed by message lines; a
// message's text may hold line breaks, but never a raw "<" (it is escaped), so a message
// ends where a line ends with "</DIV></DIV>" and begins with "<DIV".
#include "recovery/FragmentScan.h"

#include "platform/platform.h"
#include "testlog/FragmentHead.h"
#include "testlog/MessageLine.h"

#include <algorithm>
#include <ios>
#include <string_view>
#include <vector>

namespace testreport::recovery
{

namespace
{

constexpr std::string_view kHeadEnd = "<HR></DIV>";

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The counter of a message, by the label that its first line holds anywhere: a hand-edited
// class does not matter, and a message without a known label is an unknown one.
std::uint32_t& CounterOf(FragmentScan& scan, std::string_view firstLine)
{
    const std::size_t at = firstLine.find(kLabelOpening);
    std::string_view label;
    if (at != std::string_view::npos)
    {
        label = firstLine.substr(at + kLabelOpening.size());
        label = label.substr(0, label.find(kLabelClosing));
    }
    for (const MessageMarkup& markup : kMessageMarkups)
    {
        if (markup.label != label)
            continue;
        switch (markup.kind)
        {
        case MessageKind::Fail:
            return scan.failures;
        case MessageKind::Abort:
            return scan.aborts;
        case MessageKind::Warning:
            return scan.warnings;
        case MessageKind::FailInfo:
        case MessageKind::Info:
            return scan.infos;
        case MessageKind::Unknown:
        case MessageKind::Other:
        case MessageKind::Raw:
            return scan.unknowns;
        }
    }
    return scan.unknowns;
}

// Takes a fragment's complete lines one by one: the head, then the messages, each complete
// at the line that ends with a message's closing. Marks in the scan how far the complete
// line units go.
class LineScanner
{
public:
    explicit LineScanner(FragmentScan& scan) : m_Scan(scan) {}

    // A line without its line break; the next line starts at `next`.
    void Take(std::string_view text, std::uint64_t next);
    // No line but empty ones yet: a fragment head may still follow.
    bool BeforeFirstLine() const { return m_First; }

private:
    void TakeHead(std::string_view text);

    FragmentScan& m_Scan;
    std::string m_Message; // the first line of the message being read
    bool m_InMessage = false;
    bool m_First = true;
};

void LineScanner::Take(std::string_view text, std::uint64_t next)
{
    if (m_First && !m_InMessage &&
        text.substr(0, kFragmentHeadOpening.size()) == kFragmentHeadOpening)
    {
        TakeHead(text);
        m_Scan.complete = next;
    }
    else if (!text.empty())
    {
        if (!m_InMessage)
        {
            m_Message.assign(text);
            m_InMessage = true;
        }
        if (EndsWith(text, kMessageClosing))
        {
            ++CounterOf(m_Scan, m_Message);
            m_InMessage = false;
            m_Scan.complete = next;
        }
    }
    else if (!m_InMessage)
    {
        m_Scan.complete = next;
    }
    if (!text.empty())
        m_First = false;
}

// The test name of a complete head; a head that is not the writer's whole has none.
void LineScanner::TakeHead(std::string_view text)
{
    if (text.substr(0, kFragmentHeadPrefix.size()) == kFragmentHeadPrefix &&
        EndsWith(text, kHeadEnd))
        m_Scan.headName =
            std::string(text.substr(kFragmentHeadPrefix.size(),
                                    text.size() - kFragmentHeadPrefix.size() - kHeadEnd.size()));
}

// The bytes after the last complete line unit. A torn head says nothing worth keeping; a
// torn message is shown as it stands.
void KeepTornRest(std::string rest, FragmentScan& scan, bool headMayBeTorn)
{
    const std::string_view opening = kFragmentHeadOpening;
    const bool tornHead = headMayBeTorn && opening.substr(0, rest.size()) ==
                                               std::string_view(rest).substr(0, opening.size());
    if (!tornHead)
        scan.torn = std::move(rest);
}

std::string PathText(const std::filesystem::path& fragment)
{
    return platform::NarrowFromPath(fragment);
}

void Open(platform::ReadOnlyFile& file, const std::filesystem::path& fragment)
{
    if (file.Open(PathText(fragment)))
        throw std::ios_base::failure("cannot open " + platform::Utf8FromPath(fragment));
}

} // namespace

FragmentScan ScanFragment(const std::filesystem::path& fragment)
{
    platform::ReadOnlyFile file;
    Open(file, fragment);
    FragmentScan scan;
    LineScanner lines(scan);
    std::vector<char> block(64 * 1024);
    std::string line;         // the line being read, without its line break
    std::uint64_t offset = 0; // where the block starts
    for (;;)
    {
        std::size_t got = 0;
        if (file.ReadAt(offset, block.data(), block.size(), got))
            throw std::ios_base::failure("cannot read " + platform::Utf8FromPath(fragment));
        if (got == 0)
            break;
        std::size_t start = 0;
        for (std::size_t i = 0; i < got; ++i)
        {
            if (block[i] != '\n')
                continue;
            line.append(block.data() + start, i - start);
            start = i + 1;
            std::string_view text(line);
            if (platform::kTextModeUsesCrLf && !text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            lines.Take(text, offset + i + 1);
            line.clear();
        }
        line.append(block.data() + start, got - start);
        offset += got;
    }
    scan.size = offset;
    if (scan.size > scan.complete)
    {
        // The rest is the unfinished line, or the lines of a message without its closing.
        std::string rest(static_cast<std::size_t>(scan.size - scan.complete), '\0');
        std::size_t have = 0;
        while (have < rest.size())
        {
            std::size_t got = 0;
            if (file.ReadAt(scan.complete + have, rest.data() + have, rest.size() - have, got))
                throw std::ios_base::failure("cannot read " + platform::Utf8FromPath(fragment));
            if (got == 0)
                break;
            have += got;
        }
        rest.resize(have);
        KeepTornRest(std::move(rest), scan, lines.BeforeFirstLine());
    }
    return scan;
}

FragmentEnd ReadFragmentEnd(const std::filesystem::path& fragment) noexcept
{
    FragmentEnd end;
    try
    {
        platform::ReadOnlyFile file;
        if (file.Open(PathText(fragment)))
            return end;
        end.size = file.Size();
        char tail[32] = {};
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(end.size, sizeof tail));
        std::size_t got = 0;
        if (file.ReadAt(end.size - want, tail, want, got) || got != want)
            return end;
        end.readable = true;
        std::string_view text(tail, got);
        if (text.empty())
        {
            end.whole = true;
            return end;
        }
        if (text.back() != '\n')
            return end;
        text.remove_suffix(1);
        if (platform::kTextModeUsesCrLf && !text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        end.whole = EndsWith(text, kMessageClosing) || EndsWith(text, kHeadEnd);
    }
    catch (...)
    {
        end = FragmentEnd();
    }
    return end;
}

} // namespace testreport::recovery
