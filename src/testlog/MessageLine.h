// The message line of a fragment file: its grammar, defined once for the fragment writer and
// for every reader of fragments (the JUnit file, the recovery of a dead run).
//
//   "<DIV" [" "] ["class='" class "'"] [" style='" style "'"] ">"
//   "<DIV class='label'>" label "</DIV>" "<DIV class='content'>" message "</DIV></DIV>" "\n"
//
// The blank, the class and the label follow from the message's status (kMessageMarkups).
// The style is the application's, its apostrophes escaped; the message is escaped with
// HtmlEscape, so it holds no "<" before the line's closing, but it may hold line breaks: one
// message line may span several text lines.
#pragma once

#include <testreport/TestStatus.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace testreport
{

// The kind of a message line: for the writer from the status, for a reader from the line's
// class and label.
enum class MessageKind
{
    Fail,     // class err_log, label FAIL
    FailInfo, // class err_log, label INFO
    Abort,    // class err_log, label ABORT
    Warning,  // class warn_log, label WARNING
    Info,     // no class, label INFO
    Unknown,  // class unexpected_log, label <UNKNOWN>
    Other,    // no class, label ??? (TS_PASS and combined statuses)
    Raw,      // for readers: a line that is not a message line (a hand-edited or cut-off fragment)
};

// The fixed parts of a message line, in the order in which the line holds them.
inline constexpr std::string_view kMessageLineOpening = "<DIV";
inline constexpr std::string_view kClassOpening = "class='";  // the class and "'" follow
inline constexpr std::string_view kStyleOpening = " style='"; // the style and "'" follow
inline constexpr std::string_view kAttributeClosing = "'";
inline constexpr std::string_view kOpeningTagClosing = ">";
inline constexpr std::string_view kLabelOpening = "<DIV class='label'>";
inline constexpr std::string_view kLabelClosing = "</DIV>";
inline constexpr std::string_view kContentOpening = "<DIV class='content'>";
inline constexpr std::string_view kMessageClosing = "</DIV></DIV>"; // the line break follows

// Text joined from parts at compile time, so that every markup below is a constant made of
// the parts above.
class MarkupText
{
public:
    constexpr MarkupText() = default;
    constexpr MarkupText(std::initializer_list<std::string_view> parts)
    {
        for (const std::string_view part : parts)
            for (const char c : part)
                m_Data[m_Size++] = c;
    }
    constexpr std::string_view View() const noexcept { return {m_Data, m_Size}; }
    constexpr std::size_t Size() const noexcept { return m_Size; }

private:
    // Room for the longest markup: a longer one does not compile.
    char m_Data[96] = {};
    std::size_t m_Size = 0;
};

// The markup of one kind of message line.
struct MessageMarkup
{
    MessageKind kind;
    TEST_STATUS status;     // written for it; Other also for every status no row has
    std::string_view cls;   // the class attribute's value; empty when there is none
    std::string_view label; // as written: HTML-escaped
    MarkupText opening;     // "<DIV", the blank and the class attribute: a style follows it
    MarkupText labelPart;   // from the ">" that ends the opening tag to the content's opening
    MarkupText plain;       // the markup before the message of a line without a style
    MarkupText prefix;      // "LABEL: ", the label as readers show it before the text
};

namespace detail
{

// One markup, made of the parts above.
constexpr MessageMarkup Row(MessageKind kind, TEST_STATUS status, bool blank, std::string_view cls,
                            std::string_view label)
{
    const std::string_view space = blank ? " " : "";
    MarkupText opening{kMessageLineOpening, space};
    if (!cls.empty())
        opening = MarkupText{kMessageLineOpening, space, kClassOpening, cls, kAttributeClosing};
    const MarkupText labelPart{kOpeningTagClosing, kLabelOpening, label, kLabelClosing,
                               kContentOpening};
    return {kind,
            status,
            cls,
            label,
            opening,
            labelPart,
            MarkupText{opening.View(), labelPart.View()},
            MarkupText{label, ": "}};
}

} // namespace detail

// Class and label by status, in the order of MessageKind. The status must equal a value
// exactly; a blank follows "<DIV" for every status but TS_INFO.
// clang-format off
inline constexpr MessageMarkup kMessageMarkups[] = {
    //          kind                   status        blank  class             label
    detail::Row(MessageKind::Fail,     TS_FAIL,      true,  "err_log",        "FAIL"),
    detail::Row(MessageKind::FailInfo, TS_FAIL_INFO, true,  "err_log",        "INFO"),
    detail::Row(MessageKind::Abort,    TS_ABORT,     true,  "err_log",        "ABORT"),
    detail::Row(MessageKind::Warning,  TS_WARNING,   true,  "warn_log",       "WARNING"),
    detail::Row(MessageKind::Info,     TS_INFO,      false, "",               "INFO"),
    detail::Row(MessageKind::Unknown,  TS_UNKNOWN,   true,  "unexpected_log", "&lt;UNKNOWN&gt;"),
    detail::Row(MessageKind::Other,    TS_PASS,      true,  "",               "?\?\?"),
};
// clang-format on

// The markup of a kind other than Raw.
constexpr const MessageMarkup& MarkupOf(MessageKind kind) noexcept
{
    return kMessageMarkups[static_cast<std::size_t>(kind)];
}

// The markup that a message of this status is written with.
const MessageMarkup& MarkupForStatus(TEST_STATUS status) noexcept;

// Builds the message line that Write appends, in `line`, whose storage is reused: once it
// has grown to the usual line length, no message allocates.
void BuildMessageLine(std::string& line, TEST_STATUS status, const char* message,
                      const char* style);

// Reading. A reader takes a line for a message line by its markup, which ends with the
// content's opening tag, and its kind by the class (where the writer puts it) and the label;
// a style does not matter. A line whose markup is not of this form, or whose class and label
// no row pairs, is raw text.

// The kind of a message line with this class and label (an empty class for none); Raw when
// no markup has both.
MessageKind MessageKindOf(std::string_view cls, std::string_view label) noexcept;

// The kind of a message line from its markup, up to and with the content's opening tag: its
// class (when the markup starts with "<DIV class='") and its label; Raw when it is not the
// markup of a message line.
MessageKind MarkupKind(std::string_view markup) noexcept;

// The markup of a line without a style that `text` starts with, if any: most lines are read
// by this without a search for the content's opening.
const MessageMarkup* FindPlainMarkup(const char* text, std::size_t size) noexcept;

// "FAIL: ", the label as readers show it before a message's text (the label as written, so
// "&lt;UNKNOWN&gt;: ", which is also how XML text escapes it); nothing for a raw line.
std::string_view LabelPrefix(MessageKind kind) noexcept;

} // namespace testreport
