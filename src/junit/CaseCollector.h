// What the JUnit file shows of one record: its messages as system-out, its error-style
// messages as the text of a failure or an error, and the first line of its first FAIL or
// ABORT message.
#pragma once

#include "junit/CappedText.h"
#include "junit/FragmentMessages.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace testreport::junit
{

// Each message becomes one line "LABEL: text" (a raw line only its text), escaped for
// element content, in both bodies when it is in the error style and error text is wanted.
class CaseCollector final : public MessageHandler
{
public:
    CaseCollector(std::size_t errorCap, const std::string& escapedReportName);

    // Starts a record: system-out capped at `outputCap`; error text only when `wantErrors`.
    // With `measureOnly` both bodies are only measured: they can only become cut notes.
    void Start(std::size_t outputCap, bool wantErrors, bool measureOnly = false);

    void BeginMessage(MessageKind kind) override;
    void MessageText(std::string_view text) override;
    void EndMessage() override;
    void WholeMessage(MessageKind kind, std::string_view text) override;

    CappedText& Output() { return m_Output; }
    CappedText& Errors() { return m_Errors; }
    // The first line of the first FAIL or ABORT message, unescaped and at most a few
    // thousand bytes; none when there was no such message.
    const std::optional<std::string>& FirstFailure() const { return m_FirstFailure; }

private:
    void Append(std::string_view escaped);

    std::size_t m_ErrorCap;
    CappedText m_Output;
    CappedText m_Errors;
    bool m_WantErrors = false;
    bool m_InError = false;
    bool m_Capturing = false;
    std::optional<std::string> m_FirstFailure;
    std::string m_Carry;   // the start of a UTF-8 sequence cut off by the end of a piece
    std::string m_Joined;  // carry and piece, when there is a carry
    std::string m_Escaped; // scratch for one piece
};

} // namespace testreport::junit
