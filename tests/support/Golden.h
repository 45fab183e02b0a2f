// Expected whole outputs kept as files under tests/golden/, with @NAME@ placeholders for the
// values that only a run knows, and a unified diff for when an output differs from them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

// The text of tests/golden/<name>, with "\n" line ends whatever the checkout did to them.
std::string ReadGolden(const std::string& name);

using Placeholders = std::vector<std::pair<std::string, std::string>>;

// `text` with every occurrence of each placeholder (e.g. "@DATE_STAMP@") replaced by its
// value, in the order given.
std::string FillPlaceholders(std::string text, const Placeholders& values);

// The fragment head GenerateTempHeader writes for `testName`, without its line end
// (tests/golden/fragment-head.html).
std::string FragmentHeadLine(const std::string& testName);

// An empty text when `expected` and `actual` are equal; otherwise a unified diff from the
// expected to the actual text, by lines, with three lines of context. A line end that is
// missing at the end of a text is marked as diff marks it.
std::string UnifiedDiff(const std::string& expected, const std::string& actual);

} // namespace testsupport
