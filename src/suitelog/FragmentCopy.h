// Copying a fragment file into the report.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <vector>

namespace testreport
{

// Copies fragments into the report: every line except empty lines and a leading fragment
// head (the first non-empty line, when it opens like a fragment head), each line followed
// by "\n", byte for byte otherwise. Reads in large blocks through one buffer reused for
// every fragment, so memory does not grow with a fragment's size or its line lengths.
//
// Fragments are read in binary mode so that no byte ends the file early; where text mode
// stores "\n" as CR LF, CR LF is read back as "\n", exactly as a text-mode read would.
// Read failures other than the end of the file leave as the stream library raises them,
// and so do failures to write to the report.
class FragmentCopier
{
public:
    explicit FragmentCopier(std::ostream& report);

    void Copy(std::istream& fragment);

private:
    enum class LineState
    {
        LineStart,    // before the first byte of a line
        MatchingHead, // inside the first non-empty line, which so far reads like a head
        CopyingLine,  // inside a line that is copied
        SkippingHead, // inside the fragment head, which is left out
    };

    struct Scan
    {
        LineState state = LineState::LineStart;
        bool headPending = true;
        std::size_t matched = 0;
    };

    // A place in the block being scanned, and the start of the bytes from there back that
    // are still to be copied (null when none are).
    struct Cursor
    {
        const char* p;
        const char* end;
        const char* run;
    };

    void WriteToReport(const char* data, std::size_t size);
    void ScanBlock(Scan& scan, const char* data, std::size_t size);
    // One step in each state; each moves at.p forward or changes the state.
    void StartLine(Scan& scan, Cursor& at);
    void MatchHead(Scan& scan, Cursor& at);
    void CopyLines(Scan& scan, Cursor& at);
    void SkipHead(Scan& scan, Cursor& at);
    // Copies the open run up to `upTo` and closes it.
    void FlushRun(Cursor& at, const char* upTo);
    void Finish(Scan& scan);

    std::ostream& m_Report;
    std::vector<char> m_Block;
};

} // namespace testreport
