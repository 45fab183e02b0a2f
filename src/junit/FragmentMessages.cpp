// The message-line parser: a stream buffer that the fragment copy writes into.
#include "junit/FragmentMessages.h"

#include "suitelog/FragmentCopy.h"

#include <cstring>
#include <ostream>

namespace testreport::junit
{

namespace
{

constexpr std::string_view kContentOpening = "<DIV class='content'>";
constexpr std::string_view kLabelOpening = "<DIV class='label'>";
constexpr std::string_view kLabelClosing = "</DIV>";
constexpr std::string_view kClassOpening = "<DIV class='";
constexpr std::string_view kMessageClosing = "</DIV></DIV>";
// A message line's markup before its content is short but for the style, which the
// application chooses; past this length the line is taken as raw text.
constexpr std::size_t kMarkupLimit = 64 * 1024;
// Longer than any entity HtmlEscape writes ("&quot;") and "&#39;".
constexpr std::size_t kEntityLimit = 6;

MessageKind KindOf(std::string_view cls, std::string_view label)
{
    if (cls == "err_log")
    {
        if (label == "FAIL")
            return MessageKind::Fail;
        if (label == "INFO")
            return MessageKind::FailInfo;
        if (label == "ABORT")
            return MessageKind::Abort;
    }
    else if (cls == "warn_log" && label == "WARNING")
        return MessageKind::Warning;
    else if (cls == "unexpected_log" && label == "&lt;UNKNOWN&gt;")
        return MessageKind::Unknown;
    else if (cls.empty() && label == "INFO")
        return MessageKind::Info;
    else if (cls.empty() && label == "???")
        return MessageKind::Other;
    return MessageKind::Raw;
}

// The parser, as the stream buffer the fragment copy writes to.
class MessageParser : public std::streambuf
{
public:
    // Every fragment starts afresh, also after one whose reading failed.
    void Start(MessageHandler& handler)
    {
        m_Handler = &handler;
        m_State = State::LineStart;
        m_Pending.clear();
        m_InMessage = false;
        m_HeldNewline = false;
    }
    void Finish();

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        Feed(&byte, 1);
        return c;
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        Feed(data, static_cast<std::size_t>(size));
        return size;
    }

private:
    enum class State
    {
        LineStart,
        Markup,
        Content,
        Entity,
        Closing,
        AfterClosing,
        RawLine,
    };

    void Feed(const char* data, std::size_t size);
    void EndMarkup();
    void StartRaw(std::string_view pending);
    void EndEntity();
    void Begin(MessageKind kind)
    {
        m_Handler->BeginMessage(kind);
        m_InMessage = true;
    }
    void End()
    {
        FlushHeldNewline();
        m_Handler->EndMessage();
        m_InMessage = false;
    }
    // A line break at the end of what has come so far is held back: when the fragment ends
    // right after it, it is the one the copy adds to a cut-off last line, not the message's.
    void Text(std::string_view text)
    {
        if (text.empty())
            return;
        FlushHeldNewline();
        if (text.back() == '\n')
        {
            text.remove_suffix(1);
            m_HeldNewline = true;
        }
        if (!text.empty())
            m_Handler->MessageText(text);
    }
    void FlushHeldNewline()
    {
        if (m_HeldNewline)
            m_Handler->MessageText("\n");
        m_HeldNewline = false;
    }

    MessageHandler* m_Handler = nullptr;
    State m_State = State::LineStart;
    std::string m_Pending; // markup, an entity or a closing read so far
    bool m_InMessage = false;
    bool m_HeldNewline = false;
};

void MessageParser::StartRaw(std::string_view pending)
{
    Begin(MessageKind::Raw);
    Text(pending);
    m_State = State::RawLine;
}

// The markup is complete (it ends with the content's opening tag): class and label decide
// the kind.
void MessageParser::EndMarkup()
{
    const std::string_view markup = m_Pending;
    std::string_view cls;
    if (markup.substr(0, kClassOpening.size()) == kClassOpening)
    {
        const std::size_t end = markup.find('\'', kClassOpening.size());
        cls = markup.substr(kClassOpening.size(), end - kClassOpening.size());
    }
    const std::size_t label = markup.find(kLabelOpening);
    const std::size_t labelEnd = markup.size() - kContentOpening.size() - kLabelClosing.size();
    MessageKind kind = MessageKind::Raw;
    if (markup.substr(0, 4) == "<DIV" && label != std::string_view::npos &&
        label + kLabelOpening.size() <= labelEnd &&
        markup.substr(labelEnd, kLabelClosing.size()) == kLabelClosing)
    {
        const std::size_t start = label + kLabelOpening.size();
        kind = KindOf(cls, markup.substr(start, labelEnd - start));
    }
    if (kind == MessageKind::Raw)
    {
        StartRaw(markup);
    }
    else
    {
        Begin(kind);
        m_State = State::Content;
    }
    m_Pending.clear();
}

// Undoes HtmlEscape's entities (and the apostrophe's); anything else stays as it was.
void MessageParser::EndEntity()
{
    const std::string_view entity = m_Pending;
    if (entity == "&amp;")
        Text("&");
    else if (entity == "&lt;")
        Text("<");
    else if (entity == "&gt;")
        Text(">");
    else if (entity == "&quot;")
        Text("\"");
    else if (entity == "&#39;")
        Text("'");
    else
        Text(entity);
    m_Pending.clear();
    m_State = State::Content;
}

void MessageParser::Feed(const char* data, std::size_t size)
{
    const char* p = data;
    const char* const end = data + size;
    while (p < end)
    {
        switch (m_State)
        {
        case State::LineStart:
            if (*p == '\n')
            {
                ++p;
                break;
            }
            m_Pending.clear();
            m_State = State::Markup;
            break;

        case State::Markup:
        {
            const char c = *p++;
            if (c == '\n')
            {
                StartRaw(m_Pending);
                m_Pending.clear();
                End();
                m_State = State::LineStart;
                break;
            }
            m_Pending.push_back(c);
            if (c == '>' && m_Pending.size() >= kContentOpening.size() &&
                std::string_view(m_Pending).substr(m_Pending.size() - kContentOpening.size()) ==
                    kContentOpening)
                EndMarkup();
            else if (m_Pending.size() > kMarkupLimit)
            {
                StartRaw(m_Pending);
                m_Pending.clear();
            }
            break;
        }

        case State::Content:
        {
            // Escaped content holds no "<" but where the message line closes.
            const char* stop = p;
            while (stop < end && *stop != '<' && *stop != '&')
                ++stop;
            Text(std::string_view(p, static_cast<std::size_t>(stop - p)));
            p = stop;
            if (p == end)
                break;
            m_Pending.assign(1, *p++);
            m_State = *m_Pending.data() == '&' ? State::Entity : State::Closing;
            break;
        }

        case State::Entity:
        {
            const char c = *p;
            const bool part = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#';
            if (c == ';')
            {
                m_Pending.push_back(c);
                ++p;
                EndEntity();
            }
            else if (!part || m_Pending.size() >= kEntityLimit)
            {
                Text(m_Pending); // not an entity: the byte is read again as content
                m_Pending.clear();
                m_State = State::Content;
            }
            else
            {
                m_Pending.push_back(c);
                ++p;
            }
            break;
        }

        case State::Closing:
            if (*p == kMessageClosing[m_Pending.size()])
            {
                m_Pending.push_back(*p++);
                if (m_Pending.size() == kMessageClosing.size())
                {
                    m_Pending.clear();
                    End();
                    m_State = State::AfterClosing;
                }
            }
            else
            {
                Text(m_Pending); // not the closing: the byte is read again as content
                m_Pending.clear();
                m_State = State::Content;
            }
            break;

        case State::AfterClosing:
            if (*p == '\n')
            {
                ++p;
                m_State = State::LineStart;
            }
            else
            {
                StartRaw({}); // text after a message on the same line
            }
            break;

        case State::RawLine:
        {
            const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* stop = newline ? static_cast<const char*>(newline) : end;
            Text(std::string_view(p, static_cast<std::size_t>(stop - p)));
            p = stop;
            if (newline)
            {
                ++p;
                End();
                m_State = State::LineStart;
            }
            break;
        }
        }
    }
}

// A fragment that ends inside a message line (a cut-off last write) keeps what it has.
void MessageParser::Finish()
{
    if (m_State == State::Markup && !m_Pending.empty())
        StartRaw(m_Pending);
    else if (m_State == State::Entity || m_State == State::Closing)
        Text(m_Pending);
    m_Pending.clear();
    m_HeldNewline = false;
    if (m_InMessage)
        End();
    m_State = State::LineStart;
}

} // namespace

std::string_view LabelOf(MessageKind kind)
{
    switch (kind)
    {
    case MessageKind::Fail:
        return "FAIL";
    case MessageKind::FailInfo:
    case MessageKind::Info:
        return "INFO";
    case MessageKind::Abort:
        return "ABORT";
    case MessageKind::Warning:
        return "WARNING";
    case MessageKind::Unknown:
        return "<UNKNOWN>";
    case MessageKind::Other:
        return "???";
    case MessageKind::Raw:
        break;
    }
    return {};
}

bool IsErrorStyle(MessageKind kind)
{
    return kind == MessageKind::Fail || kind == MessageKind::FailInfo || kind == MessageKind::Abort;
}

struct FragmentMessageReader::Impl
{
    Impl() : sink(&parser), copier(sink)
    {
        // What the handler throws leaves through the copy instead of turning into a state.
        sink.exceptions(std::ios::badbit);
    }

    MessageParser parser;
    std::ostream sink;
    FragmentCopier copier;
};

FragmentMessageReader::FragmentMessageReader() : m_Impl(std::make_unique<Impl>())
{
}

FragmentMessageReader::~FragmentMessageReader() = default;

void FragmentMessageReader::Read(std::istream& fragment, MessageHandler& handler)
{
    m_Impl->parser.Start(handler);
    m_Impl->copier.Copy(fragment);
    m_Impl->parser.Finish();
}

} // namespace testreport::junit
