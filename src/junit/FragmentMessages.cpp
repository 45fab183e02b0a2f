// The message-line parser: a stream buffer that the fragment copy writes into.
#include "junit/FragmentMessages.h"

#include "suitelog/FragmentCopy.h"

#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

namespace testreport::junit
{

namespace
{

// A message line's markup before its content is short but for the style, which the
// application chooses; past this length the line is taken as raw text.
constexpr std::size_t kMarkupLimit = 64 * 1024;
// Longer than any entity HtmlEscape writes ("&quot;") and "&#39;".
constexpr std::size_t kEntityLimit = 6;

// What HtmlEscape writes, and the apostrophe's entity of attribute texts.
constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
    {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};

// The markup of a message line that starts at `p` and lies whole in the piece: the line's
// kind and where its content starts. False when the piece holds no such markup there.
bool LocateWholeMarkup(const char* p, std::size_t size, MessageKind& kind, const char*& content)
{
    if (const MessageMarkup* markup = FindPlainMarkup(p, size))
    {
        kind = markup->kind;
        content = p + markup->plain.Size();
        return true;
    }
    // A styled line: its markup ends at the content's opening tag on the same line.
    const std::string_view rest(p, size);
    const std::string_view line = rest.substr(0, rest.find('\n'));
    const std::size_t opening = line.find(kContentOpening);
    if (opening == std::string_view::npos)
        return false;
    kind = MarkupKind(line.substr(0, opening + kContentOpening.size()));
    if (kind == MessageKind::Raw)
        return false;
    content = p + opening + kContentOpening.size();
    return true;
}

// Where the message line whose content starts at `content` closes, when its closing and the
// line break after it lie in the piece: escaped content holds no "<" before the closing.
// Null otherwise.
const char* FindWholeClosing(const char* content, const char* end)
{
    const auto* close = static_cast<const char*>(
        std::memchr(content, '<', static_cast<std::size_t>(end - content)));
    if (!close || static_cast<std::size_t>(end - close) < kMessageClosing.size() + 1 ||
        std::memcmp(close, kMessageClosing.data(), kMessageClosing.size()) != 0 ||
        close[kMessageClosing.size()] != '\n')
        return nullptr;
    return close;
}

// Undoes the entities of kEntities in the text from `run` to `end` into `out`, which has room
// for the text (undoing the escaping only shortens it); an "&" of no such entity stays.
// Returns the size written.
std::size_t DecodeEntities(const char* run, const char* end, char* out)
{
    char* const start = out;
    while (const auto* amp =
               static_cast<const char*>(std::memchr(run, '&', static_cast<std::size_t>(end - run))))
    {
        std::memcpy(out, run, static_cast<std::size_t>(amp - run));
        out += amp - run;
        const std::string_view rest(amp, static_cast<std::size_t>(end - amp));
        run = amp + 1;
        char decoded = '&'; // not an entity: kept as it is
        for (const auto& [entity, character] : kEntities)
        {
            if (rest.substr(0, entity.size()) == entity)
            {
                decoded = character[0];
                run = amp + entity.size();
                break;
            }
        }
        *out++ = decoded;
    }
    std::memcpy(out, run, static_cast<std::size_t>(end - run));
    out += end - run;
    return static_cast<std::size_t>(out - start);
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
    bool TakeWholeMessage(const char*& p, const char* end);
    // One step in a state, from `p`, which lies before the piece's end; each returns where
    // reading goes on.
    const char* AtLineStart(const char* p);
    const char* ReadContent(const char* p, const char* end);
    const char* ReadEntity(const char* p);
    const char* ReadClosing(const char* p);
    const char* ReadAfterClosing(const char* p);
    const char* ReadRawLine(const char* p, const char* end);
    void EndMarkup(std::string_view markup);
    const char* ScanMarkup(const char* p, const char* end);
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
    std::vector<char> m_Decoded; // a whole message's text, its escaping undone
};

void MessageParser::StartRaw(std::string_view pending)
{
    Begin(MessageKind::Raw);
    Text(pending);
    m_State = State::RawLine;
}

// The markup is complete (it ends with the content's opening tag): class and label decide
// the kind.
void MessageParser::EndMarkup(std::string_view markup)
{
    const MessageKind kind = MarkupKind(markup);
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
    std::string_view text = m_Pending;
    for (const auto& [entity, character] : kEntities)
    {
        if (text == entity)
        {
            text = character;
            break;
        }
    }
    Text(text);
    m_Pending.clear();
    m_State = State::Content;
}

// The markup before a message's content, up to and with the content's opening tag. It
// usually lies whole in one piece and is parsed where it lies; only markup that a piece's end
// cuts is gathered in m_Pending. Returns where reading goes on.
const char* MessageParser::ScanMarkup(const char* p, const char* end)
{
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    const std::size_t newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    if (m_Pending.empty())
    {
        // Most lines carry no style: their whole markup is one of a few fixed texts.
        if (const MessageMarkup* known = FindPlainMarkup(p, line.size()))
        {
            Begin(known->kind);
            m_State = State::Content;
            return p + known->plain.Size();
        }
        const std::size_t opening = line.find(kContentOpening);
        if (opening != std::string_view::npos)
        {
            EndMarkup(line.substr(0, opening + kContentOpening.size()));
            return p + opening + kContentOpening.size();
        }
    }
    else
    {
        // The opening may straddle the pieces: search from just before the new bytes.
        const std::size_t before = m_Pending.size();
        m_Pending.append(line.substr(0, kMarkupLimit + 1));
        const std::size_t from =
            before > kContentOpening.size() ? before - kContentOpening.size() : 0;
        const std::size_t opening = m_Pending.find(kContentOpening, from);
        if (opening != std::string::npos)
        {
            const std::size_t used = opening + kContentOpening.size() - before;
            m_Pending.resize(opening + kContentOpening.size());
            const std::string markup = std::move(m_Pending);
            m_Pending.clear();
            EndMarkup(markup);
            return p + used;
        }
        m_Pending.resize(before);
    }
    if (newline != std::string_view::npos)
    {
        // A line without the content's opening is no message line.
        m_Pending.append(line);
        StartRaw(m_Pending);
        m_Pending.clear();
        End();
        m_State = State::LineStart;
        return p + newline + 1;
    }
    if (m_Pending.size() + line.size() > kMarkupLimit)
    {
        m_Pending.append(line);
        StartRaw(m_Pending);
        m_Pending.clear();
        return end;
    }
    m_Pending.append(line);
    return end;
}

// The usual message line, whole in the piece, read in one go: the same result as the states
// below give, without a state change per part. False, with nothing taken, for anything else.
bool MessageParser::TakeWholeMessage(const char*& p, const char* end)
{
    MessageKind kind;
    const char* content;
    if (!LocateWholeMarkup(p, static_cast<std::size_t>(end - p), kind, content))
        return false;
    const char* const close = FindWholeClosing(content, end);
    if (!close)
        return false;

    const std::size_t length = static_cast<std::size_t>(close - content);
    p = close + kMessageClosing.size() + 1;
    if (!std::memchr(content, '&', length))
    {
        m_Handler->WholeMessage(kind, std::string_view(content, length));
        return true;
    }
    if (m_Decoded.size() < length)
        m_Decoded.resize(length);
    const std::size_t decoded = DecodeEntities(content, close, m_Decoded.data());
    m_Handler->WholeMessage(kind, std::string_view(m_Decoded.data(), decoded));
    return true;
}

void MessageParser::Feed(const char* data, std::size_t size)
{
    const char* p = data;
    const char* const end = data + size;
    while (p < end)
    {
        if (m_State == State::LineStart && *p != '\n' && TakeWholeMessage(p, end))
            continue;
        switch (m_State)
        {
        case State::LineStart:
            p = AtLineStart(p);
            break;
        case State::Markup:
            p = ScanMarkup(p, end);
            break;
        case State::Content:
            p = ReadContent(p, end);
            break;
        case State::Entity:
            p = ReadEntity(p);
            break;
        case State::Closing:
            p = ReadClosing(p);
            break;
        case State::AfterClosing:
            p = ReadAfterClosing(p);
            break;
        case State::RawLine:
            p = ReadRawLine(p, end);
            break;
        }
    }
}

const char* MessageParser::AtLineStart(const char* p)
{
    if (*p == '\n')
        return p + 1;
    m_Pending.clear();
    m_State = State::Markup;
    return p;
}

// Escaped content holds no "<" but where the message line closes.
const char* MessageParser::ReadContent(const char* p, const char* end)
{
    const auto* lt =
        static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
    const char* stop = lt ? lt : end;
    if (const void* amp = std::memchr(p, '&', static_cast<std::size_t>(stop - p)))
        stop = static_cast<const char*>(amp);
    Text(std::string_view(p, static_cast<std::size_t>(stop - p)));
    p = stop;
    if (p == end)
        return p;
    // The usual close, whole in this piece, without the byte-wise match.
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (*p == '<' && left >= kMessageClosing.size() &&
        std::memcmp(p, kMessageClosing.data(), kMessageClosing.size()) == 0)
    {
        End();
        m_State = State::AfterClosing;
        return p + kMessageClosing.size();
    }
    m_Pending.assign(1, *p);
    m_State = *p == '&' ? State::Entity : State::Closing;
    return p + 1;
}

const char* MessageParser::ReadEntity(const char* p)
{
    const char c = *p;
    const bool part = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#';
    if (c == ';')
    {
        m_Pending.push_back(c);
        EndEntity();
        return p + 1;
    }
    if (!part || m_Pending.size() >= kEntityLimit)
    {
        Text(m_Pending); // not an entity: the byte is read again as content
        m_Pending.clear();
        m_State = State::Content;
        return p;
    }
    m_Pending.push_back(c);
    return p + 1;
}

const char* MessageParser::ReadClosing(const char* p)
{
    if (*p != kMessageClosing[m_Pending.size()])
    {
        Text(m_Pending); // not the closing: the byte is read again as content
        m_Pending.clear();
        m_State = State::Content;
        return p;
    }
    m_Pending.push_back(*p);
    if (m_Pending.size() == kMessageClosing.size())
    {
        m_Pending.clear();
        End();
        m_State = State::AfterClosing;
    }
    return p + 1;
}

const char* MessageParser::ReadAfterClosing(const char* p)
{
    if (*p == '\n')
    {
        m_State = State::LineStart;
        return p + 1;
    }
    StartRaw({}); // text after a message on the same line
    return p;
}

const char* MessageParser::ReadRawLine(const char* p, const char* end)
{
    const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = newline ? static_cast<const char*>(newline) : end;
    Text(std::string_view(p, static_cast<std::size_t>(stop - p)));
    if (!newline)
        return stop;
    End();
    m_State = State::LineStart;
    return stop + 1;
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
