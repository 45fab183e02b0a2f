// Fuzzes the fragment copy with arbitrary bytes as fragment files: no crash, no hang, the
// copy exactly what the copy rule gives (empty lines left out, a leading fragment head
// left out, every other line byte for byte with one "\n"), never longer than the fragment
// and one byte, and one copier serving several fragments carries nothing from one to the
// next.
//
// Input: a mode byte, two bytes of position, then the fragment. Mode bit 0 puts up to a
// block's worth of empty lines in front, so that the fragment's own bytes meet the copier's
// 64 KiB block boundary; bit 1 splits the fragment in two, copied one after the other.
#include "FuzzSupport.h"

#include "suitelog/FragmentCopy.h"
#include "testlog/FragmentHead.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

using fuzzsupport::Quoted;

namespace
{

constexpr std::size_t kCopierBlock = 64 * 1024;

// The copy rule, line by line.
std::string ExpectedCopy(std::string_view fragment)
{
    std::string out;
    bool headPending = true;
    std::size_t start = 0;
    // Runs of empty lines are passed over in one step: the padding in front is a block long.
    while ((start = fragment.find_first_not_of('\n', start)) != std::string_view::npos)
    {
        std::size_t end = fragment.find('\n', start);
        if (end == std::string_view::npos)
            end = fragment.size();
        const std::string_view line = fragment.substr(start, end - start);
        start = end + 1;
        if (headPending)
        {
            headPending = false;
            if (line.substr(0, testreport::kFragmentHeadOpening.size()) ==
                testreport::kFragmentHeadOpening)
                continue;
        }
        out.append(line);
        out += '\n';
    }
    return out;
}

std::string Copied(testreport::FragmentCopier& copier, std::ostringstream& report,
                   const std::string& fragment)
{
    report.str(std::string());
    std::istringstream in(fragment, std::ios::in | std::ios::binary);
    in.exceptions(std::ios::failbit | std::ios::badbit);
    copier.Copy(in);
    return report.str();
}

void CheckCopy(const std::string& fragment, const std::string& copied)
{
    const std::string expected = ExpectedCopy(fragment);
    const std::string shown =
        fragment.size() > 4096 ? Quoted(std::string_view(fragment).substr(fragment.size() - 4096))
                               : Quoted(fragment);
    FUZZ_CHECK(copied.size() <= fragment.size() + 1,
               "the copy is longer than the fragment and a line end; fragment (end) " + shown);
    FUZZ_CHECK(copied == expected, "copied " + Quoted(copied) + "\nexpected " + Quoted(expected) +
                                       "\nfragment (end) " + shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return -1;
    const std::uint8_t mode = data[0];
    const std::size_t position = data[1] | static_cast<std::size_t>(data[2]) << 8;
    std::string fragment;
    if (mode & 1)
        fragment.assign(kCopierBlock - position % 4096, '\n');
    fragment.append(reinterpret_cast<const char*>(data + 3), size - 3);

    std::ostringstream report(std::ios::out | std::ios::binary);
    report.exceptions(std::ios::failbit | std::ios::badbit);
    testreport::FragmentCopier copier(report);
    if (mode & 2)
    {
        const std::size_t split = fragment.size() - std::min(fragment.size(), position);
        const std::string first = fragment.substr(0, split);
        const std::string second = fragment.substr(split);
        CheckCopy(first, Copied(copier, report, first));
        CheckCopy(second, Copied(copier, report, second));
    }
    else
    {
        CheckCopy(fragment, Copied(copier, report, fragment));
    }
    return 0;
}
