// Fuzzes the narrow and the wide Write with styles: every message line read back from the
// fragment file must be exactly the line that the escaping rules give, its content must
// hold no raw markup character of the message, it must span as many text lines as the
// message and the style hold line breaks (plus its own end), and whatever came in as wide
// text must be valid UTF-8, invalid units turned into U+FFFD.
#include "FuzzSupport.h"
#include "support/Utf8Reference.h"

#include <testreport/TestLog.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using fuzzsupport::CountOf;
using fuzzsupport::Quoted;

namespace
{

struct LineMarkup
{
    std::string opening; // from "<DIV" up to the style attribute
    std::string label;   // from ">" up to the content
};

// The markup of a message line by status, written out from the format rather than taken
// from the library.
LineMarkup MarkupOf(TEST_STATUS status)
{
    std::string cls;
    std::string label = "???";
    switch (status)
    {
    case TS_FAIL:
        cls = "err_log", label = "FAIL";
        break;
    case TS_FAIL_INFO:
        cls = "err_log", label = "INFO";
        break;
    case TS_ABORT:
        cls = "err_log", label = "ABORT";
        break;
    case TS_WARNING:
        cls = "warn_log", label = "WARNING";
        break;
    case TS_UNKNOWN:
        cls = "unexpected_log", label = "&lt;UNKNOWN&gt;";
        break;
    case TS_INFO:
        label = "INFO";
        break;
    default:
        break;
    }
    LineMarkup markup;
    markup.opening = status == TS_INFO ? "<DIV" : "<DIV ";
    if (!cls.empty())
        markup.opening += "class='" + cls + "'";
    markup.label = "><DIV class='label'>" + label + "</DIV><DIV class='content'>";
    return markup;
}

// The style attribute: the style as given, but an apostrophe, which would end the
// single-quoted value, as a character reference.
std::string StyleAttribute(const std::string& style)
{
    std::string value;
    for (const char c : style)
        value += c == '\'' ? std::string("&#39;") : std::string(1, c);
    return " style='" + value + "'";
}

// wchar_t is UTF-32 here: a surrogate or a value above U+10FFFF is U+FFFD. The text ends
// at its first zero, as the zero-terminated argument does.
std::string ExpectedUtf8(const std::wstring& text)
{
    std::string out;
    for (const wchar_t unit : text)
    {
        const auto value = static_cast<std::uint32_t>(unit);
        if (value == 0)
            break;
        const bool invalid = (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF;
        out += testsupport::Utf8Of(invalid ? 0xFFFD : static_cast<char32_t>(value));
    }
    return out;
}

// Units of every kind that the conversion tells apart: ASCII (markup characters and line
// breaks among them), the rest of the BMP, lone surrogates, supplementary characters, and
// arbitrary 32-bit values (negative ones, values beyond U+10FFFF and zero included).
std::wstring ConsumeWide(FuzzedDataProvider& in, std::size_t maxUnits)
{
    std::wstring text;
    const std::size_t units = in.ConsumeIntegralInRange<std::size_t>(0, maxUnits);
    for (std::size_t i = 0; i < units && in.remaining_bytes() > 0; ++i)
    {
        std::uint32_t value = 0;
        switch (in.ConsumeIntegralInRange(0, 4))
        {
        case 0:
            value = in.ConsumeIntegralInRange<std::uint32_t>(1, 0x7F);
            break;
        case 1:
            value = in.ConsumeIntegralInRange<std::uint32_t>(0x80, 0xFFFF);
            break;
        case 2:
            value = in.ConsumeIntegralInRange<std::uint32_t>(0xD800, 0xDFFF);
            break;
        case 3:
            value = in.ConsumeIntegralInRange<std::uint32_t>(0x10000, 0x10FFFF);
            break;
        default:
            value = in.ConsumeIntegral<std::uint32_t>();
            break;
        }
        text += static_cast<wchar_t>(value);
    }
    return text;
}

TEST_STATUS ConsumeStatus(FuzzedDataProvider& in)
{
    static const TEST_STATUS kStatuses[] = {TS_FAIL,    TS_FAIL_INFO,         TS_ABORT,
                                            TS_WARNING, TS_UNKNOWN,           TS_INFO,
                                            TS_PASS,    TS_FAIL | TS_WARNING, TS_INFO | TS_ABORT};
    const std::size_t pick = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kStatuses));
    if (pick == std::size(kStatuses))
        return static_cast<TEST_STATUS>(in.ConsumeIntegral<std::uint32_t>());
    return kStatuses[pick];
}

struct WrittenMessage
{
    TEST_STATUS status;
    bool wide;
    std::string message;              // as UTF-8 where it came in wide
    std::optional<std::string> style; // likewise; none when no style was passed
};

// Reads one message line at `pos` and checks it against the format and the escaping
// contract; returns the position after it.
std::size_t CheckMessageLine(const std::string& fragment, std::size_t pos,
                             const WrittenMessage& written)
{
    const LineMarkup markup = MarkupOf(written.status);
    const std::string before =
        markup.opening + (written.style ? StyleAttribute(*written.style) : "") + markup.label;
    const std::string context = "message " + Quoted(written.message) + " style " +
                                (written.style ? Quoted(*written.style) : "(none)") +
                                "\nfragment " + Quoted(fragment);
    FUZZ_CHECK(fragment.compare(pos, before.size(), before) == 0,
               "the line does not open as its status and style say: " + context);

    // The content ends at the first "<" after its opening: no raw "<" stands inside it.
    const std::size_t contentStart = pos + before.size();
    const std::size_t contentEnd = fragment.find('<', contentStart);
    FUZZ_CHECK(contentEnd != std::string::npos, "the content does not end: " + context);
    const std::string_view content(fragment.data() + contentStart, contentEnd - contentStart);
    std::string unescaped;
    FUZZ_CHECK(fuzzsupport::HtmlUnescape(content, unescaped),
               "raw markup or a stray & in the content " + Quoted(content) + ": " + context);
    FUZZ_CHECK(unescaped == written.message,
               "the content " + Quoted(content) + " does not read back as the message: " + context);
    FUZZ_CHECK(content == fuzzsupport::ReferenceHtmlEscape(written.message),
               "the content is not the escaped message: " + context);

    const std::string_view close = "</DIV></DIV>\n";
    FUZZ_CHECK(fragment.compare(contentEnd, close.size(), close) == 0,
               "the line does not close after the content: " + context);
    const std::size_t end = contentEnd + close.size();
    const std::string_view line(fragment.data() + pos, end - pos);

    // A message line keeps the line breaks of the message and of the style, and adds one.
    const std::size_t breaks =
        1 + CountOf(written.message, '\n') + (written.style ? CountOf(*written.style, '\n') : 0);
    FUZZ_CHECK(CountOf(line, '\n') == breaks,
               "the line spans " + std::to_string(CountOf(line, '\n')) + " text lines, not " +
                   std::to_string(breaks) + ": " + context);
    if (written.wide)
        FUZZ_CHECK(fuzzsupport::IsValidUtf8(line),
                   "a line written from wide text is not valid UTF-8: " + context);
    return end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const fuzzsupport::Sandbox& sandbox = fuzzsupport::Sandbox::Get();
    const std::filesystem::path path = sandbox.root() / "Test.1.html";
    std::filesystem::remove(path);

    std::vector<WrittenMessage> messages;
    {
        CTestLog record("fuzz", path.c_str(), 1);
        record.Open();
        const int count = in.ConsumeIntegralInRange(1, 6);
        for (int i = 0; i < count && in.remaining_bytes() > 0; ++i)
        {
            WrittenMessage written{ConsumeStatus(in), in.ConsumeBool(), {}, std::nullopt};
            const bool hasStyle = in.ConsumeBool();
            if (written.wide)
            {
                const std::wstring style = hasStyle ? ConsumeWide(in, 16) : std::wstring();
                const std::wstring message = ConsumeWide(in, 256);
                record.Write(written.status, message.c_str(), hasStyle ? style.c_str() : nullptr);
                written.message = ExpectedUtf8(message);
                if (hasStyle)
                    written.style = ExpectedUtf8(style);
            }
            else
            {
                const std::string style = hasStyle ? in.ConsumeRandomLengthString(32) : "";
                const std::string message = in.ConsumeRandomLengthString(1024);
                record.Write(written.status, message.c_str(), hasStyle ? style.c_str() : nullptr);
                // The argument is zero-terminated: the message ends at its first zero.
                written.message = message.c_str();
                if (hasStyle)
                    written.style = style.c_str();
            }
            messages.push_back(std::move(written));
        }
        record.Close();
    }

    const std::string fragment = fuzzsupport::ReadFileBytes(path);
    std::size_t pos = 0;
    for (const WrittenMessage& written : messages)
        pos = CheckMessageLine(fragment, pos, written);
    FUZZ_CHECK(pos == fragment.size(),
               "the fragment holds more than its message lines: " + Quoted(fragment));
    return 0;
}
