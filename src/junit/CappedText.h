// A body of the JUnit file (system-out, failure text) that keeps its head and tail when it
// grows past its cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testreport::junit
{

// A growable byte buffer that is written through a pointer: room is made first, the bytes
// are written, then the new end is set. Its storage only grows.
class TextBuffer
{
public:
    std::size_t Size() const noexcept { return m_Size; }
    std::string_view View() const noexcept { return {m_Storage.data(), m_Size}; }
    // Room for `more` bytes after the end; valid until the next call that makes room.
    char* Extend(std::size_t more);
    void SetEnd(const char* end) noexcept
    {
        m_Size = static_cast<std::size_t>(end - m_Storage.data());
    }
    void Append(std::string_view text);
    void Truncate(std::size_t size) noexcept { m_Size = size; }
    void EraseFront(std::size_t count) noexcept;
    void Clear() noexcept { m_Size = 0; }

private:
    std::vector<char> m_Storage;
    std::size_t m_Size = 0;
};

// The note that stands for cut text: "[… N bytes cut, see <report file>]", N counting
// bytes of escaped XML text. `escapedReportName` is the report file's name, escaped.
std::string CutNote(std::uint64_t bytes, std::string_view escapedReportName);

// Collects escaped XML text (never split inside a character or an entity by the caller).
// Up to `cap` bytes it keeps everything; beyond, what is written is the first part, the cut
// note and the last part, `cap` bytes at most in all. Memory stays below three times the
// cap, whatever is appended.
class CappedText
{
public:
    CappedText(std::size_t cap, std::string escapedReportName);

    void Append(std::string_view escaped);
    // Escapes `raw` as element content straight into the text (AppendXmlEscaped, with its
    // return value: the bytes of a sequence cut off at the end, unless `last`).
    std::size_t AppendEscaping(std::string_view raw, bool last);
    // `prefix` (escaped already), then `raw` escaped whole, then a line feed.
    void AppendLine(std::string_view prefix, std::string_view raw);
    std::uint64_t Size() const noexcept { return m_Head.Size() + m_Tail.Size() + m_Dropped; }
    bool Empty() const noexcept { return Size() == 0; }
    void Clear() noexcept;
    // Clears the text and sets a new cap; the buffers keep their storage. With `countOnly`
    // the text is only measured (for a body that can only become the cut note): WriteTo
    // must not be called then.
    void Reset(std::size_t cap, bool countOnly = false) noexcept;

    // Writes the text, or its head, the cut note and its tail when it exceeds the cap, and
    // returns the number of bytes written (never more than the cap).
    std::uint64_t WriteTo(std::ostream& out);
    // At most what WriteTo would write.
    std::uint64_t WrittenSizeBound() const noexcept { return Size() < m_Cap ? Size() : m_Cap; }

private:
    void Settle();
    void TrimTail(std::size_t keep);

    std::size_t m_Cap;
    std::string m_ReportName;
    std::size_t m_HeadCap;
    std::size_t m_TailCap;
    TextBuffer m_Head;
    bool m_HeadClosed = false;
    TextBuffer m_Tail;
    std::uint64_t m_Dropped = 0;
    bool m_CountOnly = false;
    TextBuffer m_Scratch; // where text that is only measured is escaped
};

} // namespace testreport::junit
