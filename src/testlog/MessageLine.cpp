// The message line: building one for the fragment writer, and recognising one for readers.
#include "testlog/MessageLine.h"

#include "testlog/HtmlEscape.h"

#include <cstring>

namespace testreport
{

namespace
{

// Compares each row's kind with its position, then the row count with Raw, the first value that
// has no row. MarkupOf indexes the table without a check, so a swapped or missing row would hand
// out another kind's markup or read past the end.
constexpr bool MarkupsFollowTheirKinds()
{
    std::size_t index = 0;
    for (const MessageMarkup& markup : kMessageMarkups)
    {
        if (static_cast<std::size_t>(markup.kind) != index++)
            return false;
    }
    return index == static_cast<std::size_t>(MessageKind::Raw);
}

// MarkupForStatus returns the first row that matches, so a second row with the same status could
// never be reached.
constexpr bool StatusesAreUnique()
{
    for (const MessageMarkup& markup : kMessageMarkups)
    {
        for (const MessageMarkup& other : kMessageMarkups)
        {
            if (&markup != &other && markup.status == other.status)
                return false;
        }
    }
    return true;
}

static_assert(MarkupsFollowTheirKinds(), "kMessageMarkups is indexed by MessageKind");
static_assert(StatusesAreUnique(), "one markup per status");
static_assert(MarkupOf(MessageKind::Fail).plain.View() ==
              "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>");
static_assert(MarkupOf(MessageKind::Info).plain.View() ==
              "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>");
static_assert(MarkupOf(MessageKind::Other).plain.View() ==
              "<DIV ><DIV class='label'>?\?\?</DIV><DIV class='content'>");

// "<DIV class='", where a reader finds the class of a line the writer made.
constexpr MarkupText kClassedOpening{kMessageLineOpening, " ", kClassOpening};

} // namespace

const MessageMarkup& MarkupForStatus(TEST_STATUS status) noexcept
{
    for (const MessageMarkup& markup : kMessageMarkups)
    {
        if (markup.status == status)
            return markup;
    }
    return MarkupOf(MessageKind::Other);
}

void BuildMessageLine(std::string& line, TEST_STATUS status, const char* message, const char* style)
{
    const MessageMarkup& markup = MarkupForStatus(status);
    line.assign(markup.opening.View());
    if (style)
    {
        // The style has to go between the two parts, because labelPart begins with the ">" that
        // ends the opening tag. An empty style still writes the attribute; only null omits it.
        line.append(kStyleOpening);
        AppendWithEscapedApostrophes(line, style);
        line.append(kAttributeClosing);
    }
    line.append(markup.labelPart.View());
    AppendHtmlEscapedUntilZero(line, message);
    line.append(kMessageClosing);
    line.push_back('\n');
}

// Neither value is enough alone: FailInfo and Info share the label INFO, and three kinds share
// err_log.
MessageKind MessageKindOf(std::string_view cls, std::string_view label) noexcept
{
    for (const MessageMarkup& markup : kMessageMarkups)
    {
        if (markup.cls == cls && markup.label == label)
            return markup.kind;
    }
    return MessageKind::Raw;
}

MessageKind MarkupKind(std::string_view markup) noexcept
{
    constexpr std::size_t kFixed =
        kLabelOpening.size() + kLabelClosing.size() + kContentOpening.size();
    // The length check also keeps the subtraction for labelEnd from wrapping below zero.
    if (markup.size() < kFixed ||
        markup.substr(0, kMessageLineOpening.size()) != kMessageLineOpening)
        return MessageKind::Raw;
    const std::string_view classed = kClassedOpening.View();
    std::string_view cls;
    if (markup.substr(0, classed.size()) == classed)
    {
        const std::size_t end = markup.find('\'', classed.size());
        cls = markup.substr(classed.size(), end - classed.size());
    }
    // The first match is the label, since the writer turns a style's apostrophes into "&#39;" and
    // so a style cannot contain this text.
    const std::size_t label = markup.find(kLabelOpening);
    // Counted back from the end, so the markup must stop right after the content's opening tag.
    // For a plain FAIL line of 71 bytes this gives 71 - 21 - 6 = 44, and the label occupies 40 to
    // 43.
    const std::size_t labelEnd = markup.size() - kContentOpening.size() - kLabelClosing.size();
    if (label == std::string_view::npos || label + kLabelOpening.size() > labelEnd ||
        markup.substr(labelEnd, kLabelClosing.size()) != kLabelClosing)
        return MessageKind::Raw;
    const std::size_t start = label + kLabelOpening.size();
    return MessageKindOf(cls, markup.substr(start, labelEnd - start));
}

// Where its opening tag closes and the first byte of its label tell a markup from the others
// at little cost; only the one candidate left is compared whole.
const MessageMarkup* FindPlainMarkup(const char* text, std::size_t size) noexcept
{
    for (const MessageMarkup& markup : kMessageMarkups)
    {
        const std::string_view plain = markup.plain.View();
        const std::size_t tagEnd = markup.opening.Size();
        const std::size_t labelAt = tagEnd + kOpeningTagClosing.size() + kLabelOpening.size();
        if (size >= plain.size() && text[tagEnd] == plain[tagEnd] &&
            text[labelAt] == plain[labelAt] && std::memcmp(text, plain.data(), plain.size()) == 0)
            return &markup;
    }
    return nullptr;
}

std::string_view LabelPrefix(MessageKind kind) noexcept
{
    // Raw lies one past the table's last row, so it must not reach MarkupOf.
    if (kind == MessageKind::Raw)
        return {};
    return MarkupOf(kind).prefix.View();
}

} // namespace testreport
