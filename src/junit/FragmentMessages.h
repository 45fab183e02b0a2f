// Reading a fragment back as messages: the report's fragment copy, with its output parsed
// into classified messages instead of being written to a report.
#pragma once

#include "testlog/MessageLine.h"

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace testreport::junit
{

// Messages in the error style: the text of a failure or an error.
bool IsErrorStyle(MessageKind kind);

// Receives the messages of one fragment, in order. The text comes in pieces, with the
// escaping of the message line undone; it holds the message's line breaks but not the
// one that ends the message line, and empty lines are gone as in the report.
class MessageHandler
{
public:
    virtual void BeginMessage(MessageKind kind) = 0;
    virtual void MessageText(std::string_view text) = 0;
    virtual void EndMessage() = 0;
    // A message whose text came whole: the same as the three calls above.
    virtual void WholeMessage(MessageKind kind, std::string_view text)
    {
        BeginMessage(kind);
        if (!text.empty())
            MessageText(text);
        EndMessage();
    }

protected:
    ~MessageHandler() = default;
};

// Reads fragments through the report's fragment copy (which leaves out the fragment head and
// empty lines) and hands their messages to a handler. Memory is bounded: no line is held
// whole, and one reader serves any number of fragments with the same buffers. Failures are
// those of the report's copy (a read that fails other than at the end of the file raises
// the stream library's exception), and whatever the handler throws.
class FragmentMessageReader
{
public:
    FragmentMessageReader();
    ~FragmentMessageReader();
    FragmentMessageReader(const FragmentMessageReader&) = delete;
    FragmentMessageReader& operator=(const FragmentMessageReader&) = delete;

    void Read(std::istream& fragment, MessageHandler& handler);

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace testreport::junit
