// Collecting one record's bodies from its messages.
#include "junit/CaseCollector.h"

#include "junit/XmlEscape.h"
#include "testlog/MessageLine.h"

namespace testreport::junit
{

namespace
{

// Enough for 1,000 characters of any length, with room to spare.
constexpr std::size_t kFirstLineLimit = 4096;

} // namespace

// The output cap of 0 is a placeholder until Start sets the record's own; the error cap stays the
// same for every record.
CaseCollector::CaseCollector(std::size_t errorCap, const std::string& escapedReportName)
    : m_ErrorCap(errorCap), m_Output(0, escapedReportName), m_Errors(errorCap, escapedReportName)
{
}

void CaseCollector::Start(std::size_t outputCap, bool wantErrors, bool measureOnly)
{
    m_Output.Reset(outputCap, measureOnly);
    m_Errors.Reset(m_ErrorCap, measureOnly);
    m_WantErrors = wantErrors;
    m_InError = false;
    m_Capturing = false;
    m_FirstFailure.reset();
    m_Carry.clear();
}

void CaseCollector::Append(std::string_view escaped)
{
    m_Output.Append(escaped);
    if (m_InError)
        m_Errors.Append(escaped);
}

// m_InError is set before the label is appended, so that the label reaches the error text too.
void CaseCollector::BeginMessage(MessageKind kind)
{
    m_InError = m_WantErrors && IsErrorStyle(kind);
    m_Carry.clear();
    Append(LabelPrefix(kind));
    if (!m_FirstFailure && (kind == MessageKind::Fail || kind == MessageKind::Abort))
    {
        // An empty string already counts as the first failure, so a later FAIL or ABORT can't
        // replace it even when this one has no text.
        m_FirstFailure.emplace();
        m_Capturing = true;
    }
}

void CaseCollector::MessageText(std::string_view text)
{
    if (m_Capturing)
    {
        const std::size_t end = text.find_first_of("\r\n");
        std::string& line = *m_FirstFailure;
        // While capturing, the line is shorter than the limit, so the subtraction can't wrap. With
        // 4090 bytes held, a piece of 10 bytes without a line break adds 6 and ends the capture.
        line.append(text.substr(0, std::min(end, kFirstLineLimit - line.size())));
        if (end != std::string_view::npos || line.size() >= kFirstLineLimit)
            m_Capturing = false;
    }

    std::string_view piece = text;
    if (!m_InError && m_Carry.empty())
    {
        // The usual case: escaped straight into system-out.
        const std::size_t left = m_Output.AppendEscaping(piece, false);
        if (left != 0)
            m_Carry.assign(piece.substr(piece.size() - left));
        return;
    }
    // A character split between pieces, such as C3 then A9, is whole again in m_Joined. `piece`
    // then views m_Joined, so m_Carry can be reassigned below.
    if (!m_Carry.empty())
    {
        m_Joined.assign(m_Carry);
        m_Joined.append(text);
        piece = m_Joined;
    }
    m_Escaped.clear();
    const std::size_t left = AppendXmlEscaped(m_Escaped, piece, XmlContext::Text, false);
    // Also runs when nothing is left but a carry was used: the empty tail clears it, or its bytes
    // would be added again.
    if (left != 0 || !m_Carry.empty())
        m_Carry.assign(piece.substr(piece.size() - left));
    Append(m_Escaped);
}

void CaseCollector::EndMessage()
{
    // No further piece can complete a carry, so it is escaped as final text before the line feed.
    if (m_Carry.empty())
    {
        Append("\n");
    }
    else
    {
        m_Escaped.clear();
        AppendXmlEscaped(m_Escaped, m_Carry, XmlContext::Text, true);
        m_Carry.clear();
        m_Escaped += '\n';
        Append(m_Escaped);
    }
    // Reset only after the line feed is appended, which the error text needs as well.
    m_InError = false;
    m_Capturing = false;
}

// The usual message, written as one line in one step; error lines, and the message whose
// first line becomes the message attribute, take the general way.
void CaseCollector::WholeMessage(MessageKind kind, std::string_view text)
{
    const bool capture =
        !m_FirstFailure && (kind == MessageKind::Fail || kind == MessageKind::Abort);
    if (capture || (m_WantErrors && IsErrorStyle(kind)))
    {
        MessageHandler::WholeMessage(kind, text);
        return;
    }
    m_Output.AppendLine(LabelPrefix(kind), text);
}

} // namespace testreport::junit
