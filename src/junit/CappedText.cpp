// Head and tail of a capped body, cut only between whole characters and entities.
#include "junit/CappedText.h"

#include <algorithm>

namespace testreport::junit
{

namespace
{

// The longest cut note: twenty digits of N, the note's own text and the line breaks
// around it.
constexpr std::size_t kNoteFrame = 48;
// A cut moves by up to this much to fall on a line break, so that head and tail hold whole
// lines where lines are not longer.
constexpr std::size_t kLineSnap = 4096;

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// True when a cut before `at` splits no character and no entity. Escaped text holds "&"
// only as the start of an entity, and no entity is longer than 6 bytes.
bool IsBoundary(std::string_view text, std::size_t at)
{
    if (at == 0 || at >= text.size())
        return true;
    if (IsContinuation(text[at]))
        return false;
    for (std::size_t back = 1; back <= 5 && back <= at; ++back)
    {
        const char c = text[at - back];
        if (c == ';')
            return true;
        if (c == '&')
            return false;
    }
    return true;
}

} // namespace

std::string CutNote(std::uint64_t bytes, std::string_view escapedReportName)
{
    std::string note = "[\xE2\x80\xA6 ";
    note += std::to_string(bytes);
    note += " bytes cut, see ";
    note += escapedReportName;
    note += "]";
    return note;
}

CappedText::CappedText(std::size_t cap, std::string escapedReportName)
    : m_ReportName(std::move(escapedReportName))
{
    Reset(cap);
}

void CappedText::Reset(std::size_t cap) noexcept
{
    Clear();
    m_Cap = cap;
    const std::size_t reserve = std::min(cap, kNoteFrame + m_ReportName.size());
    m_HeadCap = (cap - reserve) / 2;
    m_TailCap = cap - reserve - m_HeadCap;
}

void CappedText::Clear() noexcept
{
    m_Head.clear();
    m_Tail.clear();
    m_HeadClosed = false;
    m_Dropped = 0;
}

void CappedText::Append(std::string_view escaped)
{
    if (!m_HeadClosed)
    {
        m_Head.append(escaped);
        if (m_Head.size() <= m_HeadCap)
            return;
        std::size_t split = m_HeadCap;
        const std::size_t newline = split == 0 ? std::string::npos : m_Head.rfind('\n', split - 1);
        if (newline != std::string::npos && split - (newline + 1) <= kLineSnap)
            split = newline + 1;
        while (!IsBoundary(m_Head, split))
            --split;
        m_Tail.assign(m_Head, split, std::string::npos);
        m_Head.resize(split);
        m_HeadClosed = true;
    }
    else
    {
        m_Tail.append(escaped);
    }
    // Past this size the text is certain to be cut; trimming only then, and down to the
    // tail's share, keeps the copying linear.
    if (m_Tail.size() > 2 * m_Cap)
        TrimTail(m_TailCap);
}

void CappedText::TrimTail(std::size_t keep)
{
    if (m_Tail.size() <= keep)
        return;
    std::size_t cut = m_Tail.size() - keep;
    const std::size_t newline = cut == 0 ? std::string::npos : m_Tail.find('\n', cut - 1);
    if (newline != std::string::npos && newline + 1 - cut <= kLineSnap)
        cut = newline + 1;
    while (!IsBoundary(m_Tail, cut))
        ++cut;
    m_Tail.erase(0, cut);
    m_Dropped += cut;
}

std::uint64_t CappedText::WriteTo(std::ostream& out)
{
    std::uint64_t written = m_Head.size();
    out.write(m_Head.data(), static_cast<std::streamsize>(m_Head.size()));
    if (Size() > m_Cap)
    {
        TrimTail(m_TailCap);
        // The note stands on a line of its own.
        const bool lineOpen = !m_Head.empty() && m_Head.back() != '\n';
        const std::string note = (lineOpen ? "\n" : "") +
                                 CutNote(Size() - m_Head.size() - m_Tail.size(), m_ReportName) +
                                 "\n";
        out.write(note.data(), static_cast<std::streamsize>(note.size()));
        written += note.size();
    }
    out.write(m_Tail.data(), static_cast<std::streamsize>(m_Tail.size()));
    return written + m_Tail.size();
}

} // namespace testreport::junit
