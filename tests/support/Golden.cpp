// Golden files and the unified diff of two texts.
#include "support/Golden.h"

#include "support/Sandbox.h"

#include <algorithm>
#include <cstddef>

#ifndef TESTREPORT_GOLDEN_DIR
#error "TESTREPORT_GOLDEN_DIR names the folder of the golden files"
#endif

namespace testsupport
{

namespace
{

// Loads expected texts, fills in their placeholders and renders how an actual text differs from an
// expected one. UnifiedDiff has LinesOf cut both texts into Line records, EditScript merge these
// into one sequence of kept, removed and added lines, and HunkRange format the hunk headers. The
// script points into the two Line vectors, so they must stay alive and unchanged while it is used.
struct Line
{
    std::string text;
    bool hasLineEnd;
};

std::vector<Line> LinesOf(const std::string& text)
{
    std::vector<Line> lines;
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = text.find('\n', start);
        // Text after the last line feed becomes a line without a line end: "a\nb" gives a with one
        // and b without.
        if (end == std::string::npos)
        {
            lines.push_back({text.substr(start), false});
            break;
        }
        lines.push_back({text.substr(start, end - start), true});
        start = end + 1;
    }
    return lines;
}

enum class Edit
{
    Keep,
    Remove,
    Add
};

// The shortest edit script by the longest common subsequence of the lines between the
// common head and tail, which keeps the table small for the usual few changed lines.
std::vector<std::pair<Edit, const Line*>> EditScript(const std::vector<Line>& a,
                                                     const std::vector<Line>& b)
{
    // Comparing hasLineEnd too makes a missing final line feed show up as a removal and an
    // addition of the same text.
    auto same = [](const Line& x, const Line& y)
    { return x.text == y.text && x.hasLineEnd == y.hasLineEnd; };
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && same(a[head], b[head]))
        ++head;
    // Bounded by what the head left over, so that no line counts in both: for A against A A, head
    // is 1 and tail 0.
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           same(a[a.size() - 1 - tail], b[b.size() - 1 - tail]))
        ++tail;
    const std::size_t n = a.size() - head - tail;
    const std::size_t m = b.size() - head - tail;

    std::vector<std::pair<Edit, const Line*>> script;
    for (std::size_t i = 0; i < head; ++i)
        script.push_back({Edit::Keep, &a[i]});
    // common[i][j]: length of the longest common subsequence of a[head+i..] and b[head+j..].
    std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
    // Filled backwards because a cell needs its neighbours at i + 1 and j + 1; the extra last row
    // and column stay 0 for an exhausted side.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = same(a[head + i], b[head + j])
                               ? common[i + 1][j + 1] + 1
                               : std::max(common[i + 1][j], common[i][j + 1]);
    std::size_t i = 0;
    std::size_t j = 0;
    // For A B C against A X C only B and X are left here; common[0][0] is 0, and the tie removes B
    // before adding X.
    while (i < n || j < m)
    {
        if (i < n && j < m && same(a[head + i], b[head + j]))
        {
            script.push_back({Edit::Keep, &a[head + i]});
            ++i;
            ++j;
        }
        else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1]))
            script.push_back({Edit::Remove, &a[head + i++]}); // removals first, as diff does
        else
            script.push_back({Edit::Add, &b[head + j++]});
    }
    for (std::size_t k = a.size() - tail; k < a.size(); ++k)
        script.push_back({Edit::Keep, &a[k]});
    return script;
}

// A start of 4 gives "5,3" for three lines, "5" for one and "4,0" for none.
std::string HunkRange(std::size_t start, std::size_t count)
{
    // As diff writes it: the first line (one-based; the line before for an empty range).
    const std::size_t first = count == 0 ? start : start + 1;
    return count == 1 ? std::to_string(first) : std::to_string(first) + "," + std::to_string(count);
}

} // namespace

std::string ReadGolden(const std::string& name)
{
    std::string text = ReadFileBytes(std::string(TESTREPORT_GOLDEN_DIR) + "/" + name);
    // Drops every carriage return, not just those before a line feed, so a golden file cannot hold
    // one on purpose.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string FillPlaceholders(std::string text, const Placeholders& values)
{
    for (const auto& [placeholder, value] : values)
    {
        // Resumes behind the inserted value, so a value that contains its own placeholder does not
        // loop forever; a later pair can still replace text that an earlier value brought in.
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string FragmentHeadLine(const std::string& testName)
{
    std::string line =
        FillPlaceholders(ReadGolden("fragment-head.html"), {{"@TEST_NAME@", testName}});
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

std::string UnifiedDiff(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return {};
    const std::vector<Line> a = LinesOf(expected);
    const std::vector<Line> b = LinesOf(actual);
    const std::vector<std::pair<Edit, const Line*>> script = EditScript(a, b);
    const std::size_t size = script.size();
    constexpr std::size_t kContext = 3;

    // Lines of each text before script[s].
    std::vector<std::size_t> aBefore(size + 1, 0);
    std::vector<std::size_t> bBefore(size + 1, 0);
    for (std::size_t s = 0; s < size; ++s)
    {
        // A kept line counts for both texts, so the difference of two entries is the number of
        // lines a hunk covers in that text.
        aBefore[s + 1] = aBefore[s] + (script[s].first != Edit::Add ? 1 : 0);
        bBefore[s + 1] = bBefore[s] + (script[s].first != Edit::Remove ? 1 : 0);
    }

    std::string diff = "--- expected\n+++ actual\n";
    std::size_t hunkEnd = 0;
    for (std::size_t s = 0; s < size; ++s)
    {
        if (script[s].first == Edit::Keep)
            continue;
        // Changes closer than two contexts apart share one hunk.
        std::size_t last = s;
        for (std::size_t t = s + 1; t < size; ++t)
        {
            if (script[t].first == Edit::Keep)
                continue;
            // Six kept lines between two changes still join them; with seven, three lines of
            // context on each side leave a gap and a new hunk starts.
            if (t - last - 1 > 2 * kContext)
                break;
            last = t;
        }
        // The test on s avoids unsigned wraparound for a change within the first three lines.
        const std::size_t start = std::max(hunkEnd, s >= kContext ? s - kContext : 0);
        const std::size_t end = std::min(size, last + 1 + kContext);
        diff += "@@ -" + HunkRange(aBefore[start], aBefore[end] - aBefore[start]) + " +" +
                HunkRange(bBefore[start], bBefore[end] - bBefore[start]) + " @@\n";
        for (std::size_t k = start; k < end; ++k)
        {
            const char mark = script[k].first == Edit::Keep     ? ' '
                              : script[k].first == Edit::Remove ? '-'
                                                                : '+';
            diff += mark + script[k].second->text + "\n";
            if (!script[k].second->hasLineEnd)
                diff += "\\ No newline at end of file\n";
        }
        hunkEnd = end;
        // The loop's increment then moves on to end; the lines from last + 1 up to there are all
        // kept ones, so no change is passed over.
        s = end - 1;
    }
    return diff;
}

} // namespace testsupport
