// Head and tail of a capped body, cut only between whole characters and entities.
#include "junit/CappedText.h"

#include "junit/XmlEscape.h"

#include <algorithm>
#include <cstring>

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

void CappedText::Reset(std::size_t cap, bool countOnly) noexcept
{
    Clear();
    m_Cap = cap;
    m_CountOnly = countOnly;
    const std::size_t reserve = std::min(cap, kNoteFrame + m_ReportName.size());
    m_HeadCap = (cap - reserve) / 2;
    m_TailCap = cap - reserve - m_HeadCap;
}

void CappedText::Clear() noexcept
{
    m_Head.Clear();
    m_Tail.Clear();
    m_HeadClosed = false;
    m_Dropped = 0;
}

void CappedText::Append(std::string_view escaped)
{
    if (m_CountOnly)
    {
        m_Dropped += escaped.size();
        return;
    }
    (m_HeadClosed ? m_Tail : m_Head).Append(escaped);
    Settle();
}

std::size_t CappedText::AppendEscaping(std::string_view raw, bool last)
{
    if (m_CountOnly)
    {
        m_Scratch.Clear();
        std::size_t left = 0;
        m_Scratch.SetEnd(EscapeXml(m_Scratch.Extend(EscapedRoom(raw.size())), raw, XmlContext::Text,
                                   last, left));
        m_Dropped += m_Scratch.Size();
        return left;
    }
    TextBuffer& target = m_HeadClosed ? m_Tail : m_Head;
    std::size_t left = 0;
    target.SetEnd(
        EscapeXml(target.Extend(EscapedRoom(raw.size())), raw, XmlContext::Text, last, left));
    Settle();
    return left;
}

void CappedText::AppendLine(std::string_view prefix, std::string_view raw)
{
    TextBuffer& target = m_CountOnly ? m_Scratch : m_HeadClosed ? m_Tail : m_Head;
    if (m_CountOnly)
        m_Scratch.Clear();
    char* out = target.Extend(prefix.size() + EscapedRoom(raw.size()) + 1);
    if (!prefix.empty())
        std::memcpy(out, prefix.data(), prefix.size());
    std::size_t left = 0;
    out = EscapeXml(out + prefix.size(), raw, XmlContext::Text, true, left);
    *out++ = '\n';
    target.SetEnd(out);
    if (m_CountOnly)
        m_Dropped += m_Scratch.Size();
    else
        Settle();
}

// After an append: a head past its share passes its end to the tail, and a tail far past
// the cap is trimmed.
void CappedText::Settle()
{
    if (!m_HeadClosed)
    {
        if (m_Head.Size() <= m_HeadCap)
            return;
        const std::string_view head = m_Head.View();
        std::size_t split = m_HeadCap;
        const std::size_t newline = split == 0 ? std::string::npos : head.rfind('\n', split - 1);
        if (newline != std::string::npos && split - (newline + 1) <= kLineSnap)
            split = newline + 1;
        while (!IsBoundary(head, split))
            --split;
        m_Tail.Clear();
        m_Tail.Append(head.substr(split));
        m_Head.Truncate(split);
        m_HeadClosed = true;
    }
    // Past this size the text is certain to be cut; trimming only then, and down to the
    // tail's share, keeps the copying linear.
    if (m_Tail.Size() > 2 * m_Cap)
        TrimTail(m_TailCap);
}

void CappedText::TrimTail(std::size_t keep)
{
    if (m_Tail.Size() <= keep)
        return;
    const std::string_view tail = m_Tail.View();
    std::size_t cut = tail.size() - keep;
    const std::size_t newline = cut == 0 ? std::string::npos : tail.find('\n', cut - 1);
    if (newline != std::string::npos && newline + 1 - cut <= kLineSnap)
        cut = newline + 1;
    while (!IsBoundary(tail, cut))
        ++cut;
    m_Tail.EraseFront(cut);
    m_Dropped += cut;
}

std::uint64_t CappedText::WriteTo(std::ostream& out)
{
    const std::string_view head = m_Head.View();
    std::uint64_t written = head.size();
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    if (Size() > m_Cap)
    {
        TrimTail(m_TailCap);
        // The note stands on a line of its own.
        const bool lineOpen = !head.empty() && head.back() != '\n';
        const std::string note = (lineOpen ? "\n" : "") +
                                 CutNote(Size() - head.size() - m_Tail.Size(), m_ReportName) + "\n";
        out.write(note.data(), static_cast<std::streamsize>(note.size()));
        written += note.size();
    }
    const std::string_view tail = m_Tail.View();
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    return written + tail.size();
}

char* TextBuffer::Extend(std::size_t more)
{
    if (m_Size + more > m_Storage.size())
        m_Storage.resize(std::max(m_Size + more, 2 * m_Storage.size()));
    return m_Storage.data() + m_Size;
}

void TextBuffer::Append(std::string_view text)
{
    if (text.empty())
        return; // the storage may not exist yet, and memcpy takes no null pointer
    std::memcpy(Extend(text.size()), text.data(), text.size());
    m_Size += text.size();
}

void TextBuffer::EraseFront(std::size_t count) noexcept
{
    if (count == 0)
        return;
    std::memmove(m_Storage.data(), m_Storage.data() + count, m_Size - count);
    m_Size -= count;
}

} // namespace testreport::junit
