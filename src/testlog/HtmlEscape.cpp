// HtmlEscape and the apostrophe escaping of attribute values.
#include "testlog/HtmlEscape.h"

#include <cstring>

namespace testreport
{

void AppendHtmlEscaped(std::string& out, std::string_view text)
{
    const char* run = text.data();
    const char* end = run + text.size();
    for (const char* p = run; p != end; ++p)
    {
        const char* entity;
        std::size_t entityLength;
        switch (*p)
        {
        case '&':
            entity = "&amp;";
            entityLength = 5;
            break;
        case '<':
            entity = "&lt;";
            entityLength = 4;
            break;
        case '>':
            entity = "&gt;";
            entityLength = 4;
            break;
        case '"':
            entity = "&quot;";
            entityLength = 6;
            break;
        default:
            continue;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        out.append(entity, entityLength);
        run = p + 1;
    }
    out.append(run, static_cast<std::size_t>(end - run));
}

std::string HtmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    AppendHtmlEscaped(escaped, text);
    return escaped;
}

void AppendWithEscapedApostrophes(std::string& out, std::string_view text)
{
    std::size_t start = 0;
    for (std::size_t quote = text.find('\''); quote != std::string_view::npos;
         quote = text.find('\'', start))
    {
        out.append(text.substr(start, quote - start));
        out.append("&#39;");
        start = quote + 1;
    }
    out.append(text.substr(start));
}

} // namespace testreport
