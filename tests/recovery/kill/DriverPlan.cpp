// The crash driver's plan and its run.
#include "DriverPlan.h"

#include <memory>
#include <random>

namespace killtest
{

namespace
{

// UTF-8 to wide text for the wide Write: the plan's texts hold only the characters below.
std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    for (std::size_t i = 0; i < text.size();)
    {
        // Through unsigned char, because a plain char may be signed and bytes from 0x80 up would
        // then compare as negative and fail every lead byte test below.
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t code = c;
        std::size_t length = 1;
        if (c >= 0xF0)
        {
            code = c & 0x07u;
            length = 4;
        }
        else if (c >= 0xE0)
        {
            code = c & 0x0Fu;
            length = 3;
        }
        else if (c >= 0xC0)
        {
            code = c & 0x1Fu;
            length = 2;
        }
        // Each following byte adds six bits: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D. The text
        // must end on a whole character, which holds for the words in kWords.
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += length;
        // Where wchar_t has 16 bits, a character above 0xFFFF takes two units: 0x1F600 less
        // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
        if (sizeof(wchar_t) == 2 && code > 0xFFFF)
        {
            code -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (code >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        }
        else
        {
            wide += static_cast<wchar_t>(code);
        }
    }
    return wide;
}

// Markup, an entity, both quotes and characters of two, three and four UTF-8 bytes. The literal
// before "e" is split because the hex escape would otherwise take in that letter. Adding or
// removing a word changes the plans of all seeds.
const char* const kWords[] = {"volt",
                              "<b>",
                              "&amp;",
                              "\"q\"",
                              "it's",
                              "gr\xC3\xBC\xC3\x9F"
                              "e",
                              "\xE4\xB8\xAD\xE6\x96\x87",
                              "\xF0\x9F\x98\x80",
                              "ok",
                              "42"};

std::string Words(std::mt19937& random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        if (i)
            text += ' ';
        text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    }
    return text;
}

// TS_INFO stands here three times, so it is drawn for about three messages in nine.
const TEST_STATUS kStatuses[] = {TS_INFO,  TS_INFO,    TS_INFO,      TS_WARNING, TS_FAIL,
                                 TS_ABORT, TS_UNKNOWN, TS_FAIL_INFO, TS_PASS};

} // namespace

// The driver and the kill test each build the plan from the seed in their own process, so the
// result may depend on nothing else. An added, dropped or moved draw changes what an old seed
// stands for.
Plan MakePlan(std::uint32_t seed)
{
    std::mt19937 random(seed);
    Plan plan;
    plan.seed = seed;
    plan.suiteName = "Kill " + std::to_string(seed) + " " + Words(random, 2);
    plan.meta = {{"Seed", std::to_string(seed)}, {"Words", Words(random, 3)}};
    const int records = 2 + static_cast<int>(random() % 6);
    // One record holds a 100 KiB message, so that the report takes more than one buffer.
    const int large = static_cast<int>(random() % records);
    for (int r = 0; r < records; ++r)
    {
        PlannedRecord record;
        record.name = "Test " + std::to_string(r + 1) + " " + Words(random, 2);
        record.actualTest = random() % 4 != 0;
        record.head = random() % 8 != 0;
        record.close = random() % 3 != 0;
        // The extra message ensures that the large record has a message 0 to carry the long text,
        // even when the draw is 0.
        const int messages = static_cast<int>(random() % 12) + (r == large ? 1 : 0);
        for (int m = 0; m < messages; ++m)
        {
            PlannedMessage message;
            message.status = kStatuses[random() % (sizeof kStatuses / sizeof kStatuses[0])];
            // Shape 0 is a long message in whichever record it falls, 1 and 2 are multi-line, and
            // 3 to 9 are one short line.
            const unsigned shape = random() % 10;
            if ((r == large && m == 0) || shape == 0)
            {
                // The filler is 19 bytes long, so the text ends up between 102400 and 102418
                // bytes.
                message.text = Words(random, 1) + " ";
                while (message.text.size() < 100 * 1024)
                    message.text += "0123456789abcdef<&>";
            }
            else if (shape < 3)
            {
                message.text =
                    Words(random, 3) + "\n" + Words(random, 2) + "\n\n" + Words(random, 1);
            }
            else
            {
                // The argument is computed before Words runs, so the count is drawn first and then
                // that many words.
                message.text = Words(random, 1 + static_cast<int>(random() % 6));
            }
            if (random() % 3 == 0)
                message.style = "color: 'teal'";
            message.wide = random() % 4 == 0;
            record.messages.push_back(std::move(message));
        }
        plan.records.push_back(std::move(record));
    }
    return plan;
}

// Draws no long texts or styles and leaves `head` and `close` at their default of true. A count of
// 0 gives a plan without records, or records without messages.
Plan MakeLargePlan(std::uint32_t seed, std::size_t records, std::size_t lines)
{
    std::mt19937 random(seed);
    Plan plan;
    plan.seed = seed;
    plan.suiteName = "Large " + std::to_string(seed);
    for (std::size_t r = 0; r < records; ++r)
    {
        PlannedRecord record;
        record.name = "Test " + std::to_string(r + 1) + " " + Words(random, 2);
        record.actualTest = true;
        for (std::size_t m = 0; m < lines; ++m)
        {
            PlannedMessage message;
            message.status = kStatuses[random() % (sizeof kStatuses / sizeof kStatuses[0])];
            message.text = Words(random, 1 + static_cast<int>(random() % 6));
            message.wide = random() % 4 == 0;
            record.messages.push_back(std::move(message));
        }
        plan.records.push_back(std::move(record));
    }
    return plan;
}

// These names travel in the driver's "at" lines, and the kill test maps them back by comparing
// with this function. They must stay distinct, free of spaces and at most 31 characters long.
const char* PointName(Point point)
{
    switch (point)
    {
    case Point::Construct:
        return "construct";
    case Point::Constructed:
        return "constructed";
    case Point::Added:
        return "added";
    case Point::Closed:
        return "closed";
    case Point::Report:
        return "report";
    case Point::Reported:
        return "reported";
    case Point::Delete:
        return "delete";
    case Point::Done:
        return "done";
    }
    return "?";
}

TEST_STATUS PlannedStatus(const PlannedRecord& record)
{
    bool aborted = false;
    bool failed = false;
    for (const PlannedMessage& message : record.messages)
    {
        aborted = aborted || message.status == TS_ABORT;
        failed = failed || message.status == TS_FAIL;
    }
    // An abort outranks a failure wherever it stands in the record. Warnings, TS_FAIL_INFO and
    // TS_UNKNOWN do not fail a record, and one without messages passes.
    return aborted ? TS_ABORT : failed ? TS_FAIL : TS_PASS;
}

namespace
{

void Count(CTestLog& record, TEST_STATUS status)
{
    switch (status)
    {
    case TS_FAIL:
        record.IncrFailures();
        break;
    case TS_ABORT:
        record.IncrAborts();
        break;
    case TS_WARNING:
        record.IncrWarnings();
        break;
    case TS_INFO:
    case TS_FAIL_INFO:
        record.IncrInfo();
        break;
    // TS_PASS ends up here too, together with TS_UNKNOWN.
    default:
        record.IncrUnknowns();
        break;
    }
}

} // namespace

void RunPlan(const Plan& plan, const std::string& subPath, bool cleanUp, Progress& progress)
{
    // No suite exists yet, so a Progress must not use the pointer at this point.
    progress.At(Point::Construct, 0, nullptr);
    CTestSuiteLog suite("Kill test", subPath.c_str(), nullptr, true, "Crash driver");
    // Must come before the first Ack: here the driver reports the log directory, and the kill
    // test's recorder learns where the fragments are whose sizes it reads.
    progress.At(Point::Constructed, 0, &suite);
    suite.SetSuiteName(plan.suiteName.c_str());
    suite.SetOSVersion("Driver OS");
    for (const auto& [name, content] : plan.meta)
        suite.AddMeta(name, content);

    for (std::size_t r = 0; r < plan.records.size(); ++r)
    {
        const PlannedRecord& planned = plan.records[r];
        suite.AddTestLog(planned.name.c_str());
        // The recorder adds its entry for the record at this point, and Ack then indexes it with
        // `record - 1`.
        progress.At(Point::Added, r + 1, &suite);
        CTestLog& record = *suite.CurrentTestLog();
        record.IsActualTest(planned.actualTest);
        if (planned.head)
            record.GenerateTempHeader();
        for (std::size_t m = 0; m < planned.messages.size(); ++m)
        {
            const PlannedMessage& message = planned.messages[m];
            if (message.wide)
            {
                // Held in a local so that the pointer from c_str() stays valid during the Write.
                // No style is passed as null, not as an empty string.
                const std::wstring style = message.style ? Wide(*message.style) : std::wstring();
                record.Write(message.status, Wide(message.text).c_str(),
                             message.style ? style.c_str() : nullptr);
            }
            else
            {
                record.Write(message.status, message.text.c_str(),
                             message.style ? message.style->c_str() : nullptr);
            }
            // Only after Write has returned: the kill test demands every acknowledged message in
            // the fragment, so an earlier Ack would promise one that a kill could still prevent.
            progress.Ack(r + 1, m);
            Count(record, message.status);
        }
        record.TestStatus(PlannedStatus(planned));
        // A record left open gives no Closed point, so a kill meant for record 3 may land at a
        // later one.
        if (planned.close)
        {
            record.Close();
            progress.At(Point::Closed, r + 1, &suite);
        }
    }
    progress.At(Point::Report, 0, &suite);
    suite.CreateReportFile();
    progress.At(Point::Reported, 0, &suite);
    // The undisturbed run passes false, since it reads the fragments from the temporary directory
    // afterwards.
    if (cleanUp)
    {
        progress.At(Point::Delete, 0, &suite);
        suite.AttemptDeleteTempFiles();
    }
    // The suite log is still alive here; its destructor runs when the function returns.
    progress.At(Point::Done, 0, &suite);
}

} // namespace killtest
