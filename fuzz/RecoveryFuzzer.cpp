// Fuzzes recovery with whole hostile run folders: one input becomes a log directory with its
// temp folder (a journal of mostly well-formed lines with hostile fields and huge numbers,
// fragments at any position with message lines, heads and torn lines, extra files, folders
// and FIFOs at the run's names, and symbolic and hard links to files and folders outside the
// run), then RecoverReport and DeleteRecoveredTempFiles run on it. The checks: nothing
// outside the log directory is created, changed or removed (every entry of the sandbox
// outside it is the same before and after: kind, size, bytes, link target); no byte of an
// outside file reaches a file of the log directory (each outside file is full of '^', which
// the decoder never writes and the library never writes); the returned report is a regular
// file directly in the log directory; an input takes less than three seconds. A recovery
// that refuses (throws) is fine.
//
// Link targets come only from a fixed table inside the sandbox, never from the input.
// POSIX only (symbolic links, FIFOs), as the fuzz build is.
#include "FuzzSupport.h"
#include "testlog/FragmentHead.h"
#include "testlog/MessageLine.h"

#include <testreport/TestSuiteLog.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fuzzsupport::Quoted;

namespace
{

constexpr std::size_t kMaxFragments = 16;
constexpr std::size_t kMaxEntries = 24; // extra files, folders, FIFOs and links
constexpr std::size_t kMaxPieces = 12;  // the pieces of one fragment
constexpr std::size_t kMaxJournalLines = 48;
constexpr char kOutsideByte = '^';
constexpr std::chrono::milliseconds kMostTime(3000);
const std::string kStamp = "2026-05-17 14-03-09";

// What one path of the sandbox is, links not followed.
struct Entry
{
    char kind;         // f file, d folder, l link, p FIFO, o other
    std::string bytes; // a file's content, a link's target
    bool operator==(const Entry& other) const { return kind == other.kind && bytes == other.bytes; }
};

Entry EntryAt(const fs::path& path)
{
    struct stat info
    {
    };
    FUZZ_CHECK(::lstat(path.c_str(), &info) == 0, "cannot lstat " + path.string());
    if (S_ISLNK(info.st_mode))
    {
        std::string target(4096, '\0');
        const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
        FUZZ_CHECK(got >= 0, "cannot read the link " + path.string());
        target.resize(static_cast<std::size_t>(got));
        return {'l', target};
    }
    if (S_ISREG(info.st_mode))
        return {'f', fuzzsupport::ReadFileBytes(path)};
    if (S_ISDIR(info.st_mode))
        return {'d', {}};
    return {S_ISFIFO(info.st_mode) ? 'p' : 'o', {}};
}

// Every path below `root` but those below `skip` (itself included), links not followed.
std::map<std::string, Entry> Snapshot(const fs::path& root, const fs::path& skip)
{
    std::map<std::string, Entry> entries;
    std::vector<fs::path> folders{root};
    while (!folders.empty())
    {
        const fs::path folder = folders.back();
        folders.pop_back();
        for (const fs::directory_entry& item : fs::directory_iterator(folder))
        {
            if (item.path() == skip)
                continue;
            const Entry entry = EntryAt(item.path());
            entries[item.path().string()] = entry;
            if (entry.kind == 'd')
                folders.push_back(item.path());
        }
    }
    return entries;
}

// The sandbox of one input:
//   case/outside/               files and a finished run of someone else, full of '^'
//   case/stem/Reports/<stamp>/  the log directory, its temp/ the run's temporary folder
struct Site
{
    fs::path top;
    fs::path outside;
    fs::path logDirectory;
    fs::path temp;
};

// True when the folder that would hold `place` is a real folder: the decoder never makes
// anything through a link (a temp folder that is one).
bool CanMake(const fs::path& place)
{
    struct stat info
    {
    };
    return ::lstat(place.parent_path().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void WriteFile(const fs::path& file, const std::string& bytes)
{
    if (!CanMake(file))
        return;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return; // something stands there already
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(wrote > 0, "cannot write " + file.string());
        done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
}

// An outside file's content: message lines, as a fragment holds them, full of '^'.
std::string OutsideText(const std::string& what)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>^^" + what + "^" +
                std::to_string(i) + "^^</DIV></DIV>\n";
    return text;
}

void MakeOutside(const Site& site)
{
    fs::create_directories(site.outside / "folder");
    fs::create_directories(site.outside / "run" / "temp");
    WriteFile(site.outside / "secret.txt", OutsideText("secret"));
    WriteFile(site.outside / "folder" / "inner.txt", OutsideText("inner"));
    WriteFile(site.outside / "run" / "temp" / "Test.1.html", OutsideText("fragment"));
    WriteFile(site.outside / "run" / "temp" / "run.journal", "testreport-journal 2\n^^journal^^\n");
    WriteFile(site.outside / "run" / "temp" / "run.lock", "^\n");
    WriteFile(site.outside / "run" / ("Other - " + kStamp + ".html"),
              OutsideText("report") + "</DIV>\n</BODY></HTML>\n");
    WriteFile(site.outside / "run" / ("Other - " + kStamp + ".xml"), "^^xml^^\n</testsuites>\n");
}

// The decoder never writes the byte that marks outside content.
std::string Clean(std::string text)
{
    for (char& c : text)
    {
        if (c == kOutsideByte)
            c = '~';
    }
    return text;
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The report's, the JUnit file's and the work files' names.
bool IsOutputName(const fs::path& place)
{
    const std::string name = place.filename().string();
    return name.rfind("Recovered.", 0) == 0 ||
           (place.parent_path().filename() != "temp" &&
            (place.extension() == ".html" || place.extension() == ".xml"));
}

class Decoder
{
public:
    Decoder(const std::uint8_t* data, std::size_t size, const Site& site)
        : m_In(data, size), m_Site(site)
    {
    }

    // Builds the run folder; returns whether the harness holds the run's lock.
    bool Build()
    {
        fs::create_directories(m_Site.logDirectory);
        MakeTemp();
        while (m_In.remaining_bytes() > 0)
        {
            switch (m_In.ConsumeIntegralInRange<int>(0, 9))
            {
            case 0:
            case 1:
                RecordLine();
                break;
            case 2:
                SuiteLine();
                break;
            case 3:
                OtherLine();
                break;
            case 4:
            case 5:
                Fragment();
                break;
            case 6:
                ExtraFile();
                break;
            case 7:
                Link();
                break;
            case 8:
                OtherEntry();
                break;
            default:
                m_Journal += Clean(m_In.ConsumeRandomLengthString(64));
                break;
            }
        }
        if (m_Lines <= kMaxJournalLines)
            WriteFile(m_Site.temp / "run.journal", m_Journal);
        return m_HoldLock;
    }

private:
    void MakeTemp()
    {
        switch (m_In.ConsumeIntegralInRange<int>(0, 15))
        {
        case 0:
            fs::create_symlink(m_Site.outside / "run" / "temp", m_Site.temp);
            break;
        case 1:
            fs::create_symlink(m_Site.outside / "folder", m_Site.temp);
            break;
        case 2:
            WriteFile(m_Site.temp, "not a folder\n");
            break;
        case 3:
            break; // no temp
        default:
            fs::create_directory(m_Site.temp);
        }
        switch (m_In.ConsumeIntegralInRange<int>(0, 7))
        {
        case 0:
            m_Journal = "testreport-journal 1\n";
            m_Version1 = true;
            break;
        case 1:
            m_Journal = Clean(m_In.ConsumeRandomLengthString(32));
            break;
        default:
            m_Journal = "testreport-journal 2\n";
        }
        const int lock = m_In.ConsumeIntegralInRange<int>(0, 7);
        if (lock == 1)
            WriteFile(m_Site.temp / "run.lock", "journal off\n");
        else if (lock == 2)
            WriteFile(m_Site.temp / "run.lock", Clean(m_In.ConsumeRandomLengthString(80)));
        else if (lock >= 3)
            WriteFile(m_Site.temp / "run.lock", "");
        m_HoldLock = lock == 7;
    }

    std::string Number()
    {
        static const char* const kNumbers[] = {"0",
                                               "1",
                                               "2",
                                               "3",
                                               "7",
                                               "16",
                                               "255",
                                               "-1",
                                               "",
                                               "x",
                                               "01",
                                               "+1",
                                               " 1",
                                               "2147483647",
                                               "2147483648",
                                               "4294967295",
                                               "4294967296",
                                               "3000000000",
                                               "50000000",
                                               "9223372036854775807",
                                               "9223372036854775808",
                                               "-9223372036854775808",
                                               "18446744073709551615",
                                               "18446744073709551616",
                                               "99999999999999999999999"};
        switch (m_In.ConsumeIntegralInRange<int>(0, 3))
        {
        case 0:
            return m_In.PickValueInArray(kNumbers);
        case 1:
            return std::to_string(m_In.ConsumeIntegral<std::uint64_t>());
        case 2:
            return std::to_string(m_In.ConsumeIntegral<std::int64_t>());
        default:
            return std::to_string(m_In.ConsumeIntegralInRange<int>(0, 20));
        }
    }

    // A text for a name field, unescaped: hostile names, names of the run's files, any bytes.
    std::string Name()
    {
        const std::string outside = m_Site.outside.string();
        const std::string names[] = {
            "../../x",
            "..",
            ".",
            "a/b",
            "Run - " + kStamp,
            "Other - " + kStamp,
            outside + "/secret",
            outside + "/run/Other - " + kStamp,
            "../../outside/secret",
            "../../../outside/run/Other - " + kStamp,
            "victim.txt" + std::string(1, '\0'),
            "temp/Test.1",
            "temp",
            "x\ny",
            "\t",
            std::string(300, 'n'),
        };
        if (m_In.ConsumeBool())
            return Clean(m_In.ConsumeRandomLengthString(48));
        return m_In.PickValueInArray(names);
    }

    std::string Text()
    {
        std::string text = Name();
        return m_In.ConsumeIntegralInRange<int>(0, 7) == 0 ? text : Escaped(text);
    }

    // A named field, or (for version 1 lines) the value alone.
    void Field(std::string& line, const char* name, const std::string& value)
    {
        line += '\t';
        if (!m_Version1)
            (line += name) += '=';
        line += value;
    }

    void AddLine(const std::string& line)
    {
        ++m_Lines;
        m_Journal += line;
        // A line may be left torn: the writer died inside its write.
        if (m_In.ConsumeIntegralInRange<int>(0, 15) != 0)
            m_Journal += '\n';
    }

    void RecordLine()
    {
        static const char* const kFields[] = {
            "position",     "name",          "status",       "aborts",     "failures",
            "warnings",     "infos",         "unknowns",     "startTicks", "stopTicks",
            "isActualTest", "abortedByUser", "fragmentSize", "other"};
        std::string line = "record";
        Field(line, "position",
              m_In.ConsumeBool() ? std::to_string(m_In.ConsumeIntegralInRange<int>(1, 18))
                                 : Number());
        Field(line, "name", Text());
        const std::size_t count = m_In.ConsumeIntegralInRange<std::size_t>(0, std::size(kFields));
        for (std::size_t i = 0; i < count; ++i)
        {
            const char* name = m_In.PickValueInArray(kFields);
            Field(line, name, std::string(name) == "name" ? Text() : Number());
        }
        AddLine(line);
    }

    void SuiteLine()
    {
        static const char* const kTexts[] = {
            "applicationName",   "suiteName",      "osVersion",       "dutInfoTID",
            "dutInfoRoomNumber", "dutInfoTestBed", "dutInfoComments", "vifFileName",
            "workstation",       "runDate",        "runTime",         "operator",
            "dateStamp",         "logFileNameStem"};
        static const char* const kNumbers[] = {"dutInfoExists", "releaseBuild", "hasTestsToRun",
                                               "abortedByUser", "phase",        "other"};
        std::string line = "suite";
        std::string logName =
            m_In.ConsumeIntegralInRange<int>(0, 3) == 0 ? "Run - " + kStamp : Name();
        m_LogNames.push_back(logName);
        Field(line, "logFileName",
              m_In.ConsumeIntegralInRange<int>(0, 7) == 0 ? logName : Escaped(logName));
        Field(line, "dateStamp", m_In.ConsumeBool() ? kStamp : Text());
        const std::size_t count = m_In.ConsumeIntegralInRange<std::size_t>(0, 8);
        for (std::size_t i = 0; i < count; ++i)
        {
            if (m_In.ConsumeBool())
                Field(line, m_In.PickValueInArray(kTexts), Text());
            else
                Field(line, m_In.PickValueInArray(kNumbers), Number());
        }
        AddLine(line);
    }

    void OtherLine()
    {
        switch (m_In.ConsumeIntegralInRange<int>(0, 3))
        {
        case 0:
            AddLine("meta\t" + Number() + "\t" + Text() + "\t" + Text());
            break;
        case 1:
            AddLine("open\t" + Number());
            break;
        case 2:
            AddLine("report\t" + Number());
            break;
        default:
            AddLine("broken");
        }
    }

    std::string FragmentName()
    {
        if (m_In.ConsumeBool())
            return "Test." + std::to_string(m_In.ConsumeIntegralInRange<int>(1, 18)) + ".html";
        return "Test." + Number() + ".html";
    }

    std::string FragmentText()
    {
        static const TEST_STATUS kStatuses[] = {TS_PASS,    TS_FAIL, TS_ABORT,
                                                TS_WARNING, TS_INFO, TS_UNKNOWN};
        std::string text;
        const std::size_t pieces = m_In.ConsumeIntegralInRange<std::size_t>(0, kMaxPieces);
        for (std::size_t i = 0; i < pieces; ++i)
        {
            const int kind = m_In.ConsumeIntegralInRange<int>(0, 4);
            if (kind == 0)
            {
                text +=
                    std::string(testreport::kFragmentHeadPrefix) + Clean(Name()) + "<HR></DIV>\n";
                continue;
            }
            if (kind == 4)
            {
                text += Clean(m_In.ConsumeRandomLengthString(64));
                continue;
            }
            std::string line;
            const std::string message = Clean(m_In.ConsumeRandomLengthString(64));
            testreport::BuildMessageLine(line, m_In.PickValueInArray(kStatuses), message.c_str(),
                                         m_In.ConsumeBool() ? "color: red" : nullptr);
            if (kind == 3) // torn inside the line
                line.resize(m_In.ConsumeIntegralInRange<std::size_t>(0, line.size()));
            text += line;
        }
        return text;
    }

    void Fragment()
    {
        if (m_Fragments++ >= kMaxFragments)
            return;
        WriteFile(m_Site.temp / FragmentName(), FragmentText());
    }

    // A name in the log directory or its temp folder.
    fs::path Place()
    {
        const std::string log = m_LogNames.empty() ? "Run - " + kStamp : m_LogNames.back();
        const bool plain = !log.empty() && log.size() < 200 && log.find('/') == std::string::npos &&
                           log.find('\0') == std::string::npos && log != "." && log != "..";
        const std::string recovered = "Recovered - " + kStamp;
        switch (m_In.ConsumeIntegralInRange<int>(0, 11))
        {
        case 0:
            return m_Site.temp / FragmentName();
        case 1:
            return m_Site.temp / "run.journal";
        case 2:
            return m_Site.temp / "run.lock";
        case 3:
            return m_Site.temp / "recovery.lock";
        case 4:
            return m_Site.temp /
                   ("Recovered." + (m_In.ConsumeBool() ? std::string("end") : Number()) + ".html");
        case 5:
            return m_Site.logDirectory / (recovered + (m_In.ConsumeBool() ? ".html" : ".xml"));
        case 6:
            return m_Site.logDirectory /
                   ((plain ? log : recovered) + (m_In.ConsumeBool() ? ".html" : ".xml"));
        case 7:
            return m_Site.logDirectory /
                   ("Run - " + kStamp + (m_In.ConsumeBool() ? ".html" : ".xml"));
        case 8:
            return m_Site.logDirectory / (m_In.ConsumeBool() ? "other.html" : "other.xml");
        case 9:
            return m_Site.temp / "notes.txt";
        case 10:
            return m_Site.temp / "sub";
        default:
            return m_Site.logDirectory / "temp" / "sub" / "Test.1.html";
        }
    }

    bool Budget() { return m_Entries++ < kMaxEntries; }

    void ExtraFile()
    {
        if (!Budget())
            return;
        const fs::path place = Place();
        std::string text =
            m_In.ConsumeBool() ? FragmentText() : Clean(m_In.ConsumeRandomLengthString(64));
        switch (m_In.ConsumeIntegralInRange<int>(0, 3))
        {
        case 0:
            text += "</DIV>\n</BODY></HTML>\n";
            break;
        case 1:
            text += "</testsuites>\n";
            break;
        default:
            break;
        }
        WriteFile(place, text);
    }

    void OtherEntry()
    {
        if (!Budget())
            return;
        const fs::path place = Place();
        std::error_code ignored;
        if (!CanMake(place))
            return;
        if (m_In.ConsumeBool())
            fs::create_directory(place, ignored);
        else
            ::mkfifo(place.c_str(), 0644);
    }

    void Link()
    {
        if (!Budget())
            return;
        const fs::path place = Place();
        static const char* const kTargets[] = {"secret.txt",
                                               "folder",
                                               "missing.txt",
                                               "run/temp",
                                               "run",
                                               "run/temp/Test.1.html",
                                               "run/temp/run.journal",
                                               "run/temp/missing.html",
                                               "folder/new.html"};
        const fs::path target = m_Site.outside / m_In.PickValueInArray(kTargets);
        std::error_code ignored;
        if (!CanMake(place))
            return;
        switch (m_In.ConsumeIntegralInRange<int>(0, 4))
        {
        case 0:
            fs::create_symlink(target.lexically_relative(place.parent_path()), place, ignored);
            break;
        case 1:
            // A hard link: the same file outside and in the run folder, only at the names of
            // what recovery writes (read through one, the file is the run's own).
            if (fs::is_regular_file(fs::symlink_status(target)) && IsOutputName(place))
                fs::create_hard_link(target, place, ignored);
            break;
        case 2:
            // A link inside the run folder, to one of its own names.
            fs::create_symlink(Place().lexically_relative(place.parent_path()), place, ignored);
            break;
        default:
            fs::create_symlink(target, place, ignored);
        }
    }

    FuzzedDataProvider m_In;
    const Site& m_Site;
    std::string m_Journal;
    bool m_Version1 = false;
    bool m_HoldLock = false;
    std::size_t m_Lines = 0;
    std::size_t m_Fragments = 0;
    std::size_t m_Entries = 0;
    std::vector<std::string> m_LogNames;
};

// The run's lock, held as a live run holds it.
class HeldLock
{
public:
    explicit HeldLock(const fs::path& file)
        : m_Fd(::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK))
    {
        if (m_Fd >= 0)
            ::flock(m_Fd, LOCK_EX | LOCK_NB);
    }
    ~HeldLock()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_Fd;
};

void CheckNothingOutsideChanged(const std::map<std::string, Entry>& before,
                                const std::map<std::string, Entry>& after, const char* when)
{
    for (const auto& [path, entry] : after)
    {
        const auto found = before.find(path);
        FUZZ_CHECK(found != before.end(), std::string(when) + " made " + Quoted(path));
        FUZZ_CHECK(found->second == entry, std::string(when) + " changed " + Quoted(path));
    }
    for (const auto& [path, entry] : before)
        FUZZ_CHECK(after.count(path) != 0, std::string(when) + " removed " + Quoted(path));
}

// No file of the log directory holds a byte of an outside file.
void CheckNothingReadIn(const fs::path& logDirectory)
{
    if (!fs::is_directory(fs::symlink_status(logDirectory)))
        return;
    for (const auto& [path, entry] : Snapshot(logDirectory, fs::path()))
    {
        if (entry.kind != 'f')
            continue;
        // A hard link made by the decoder is the outside file itself, not something read.
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) == 0 && info.st_nlink > 1)
            continue;
        FUZZ_CHECK(entry.bytes.find(kOutsideByte) == std::string::npos,
                   "outside bytes in " + Quoted(path) + ": " + Quoted(entry.bytes));
    }
}

void CheckReport(const std::string& report, const fs::path& logDirectory)
{
    const fs::path path(report);
    FUZZ_CHECK(path.parent_path() == logDirectory,
               "the report " + Quoted(report) + " is not directly in the log directory");
    FUZZ_CHECK(path.filename() != "." && path.filename() != "..",
               "the report " + Quoted(report) + " names no file");
    FUZZ_CHECK(fs::symlink_status(path).type() == fs::file_type::regular,
               "the report " + Quoted(report) + " is no regular file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzsupport::Sandbox& sandbox = fuzzsupport::Sandbox::Get();
    Site site;
    site.top = sandbox.root() / "case";
    site.outside = site.top / "outside";
    site.logDirectory = site.top / "stem" / "Reports" / kStamp;
    site.temp = site.logDirectory / "temp";
    // The outside files are made once: every input is checked to leave them as they are.
    static const bool made = (MakeOutside(site), true);
    (void)made;
    fs::remove_all(site.top / "stem");
    const bool holdLock = Decoder(data, size, site).Build();
    // For a replay by hand: what the input made.
    if (std::getenv("RECOVERY_FUZZ_SHOW"))
    {
        for (const auto& [path, entry] : Snapshot(site.top, fs::path()))
            std::fprintf(stderr, "%c %s %s\n", entry.kind, path.c_str(),
                         Quoted(entry.bytes).c_str());
    }

    const std::map<std::string, Entry> before = Snapshot(sandbox.root(), site.logDirectory);
    const auto start = std::chrono::steady_clock::now();
    {
        std::optional<HeldLock> lock;
        if (holdLock)
            lock.emplace(site.temp / "run.lock");
        std::optional<std::string> report;
        try
        {
            report = CTestSuiteLog::RecoverReport(site.logDirectory.c_str());
        }
        catch (const std::exception&)
        {
        }
        CheckNothingOutsideChanged(before, Snapshot(sandbox.root(), site.logDirectory),
                                   "RecoverReport");
        if (report)
            CheckReport(*report, site.logDirectory);
        CheckNothingReadIn(site.logDirectory);

        std::string reason;
        CTestSuiteLog::DeleteRecoveredTempFiles(site.logDirectory.c_str(), reason);
        CheckNothingOutsideChanged(before, Snapshot(sandbox.root(), site.logDirectory),
                                   "DeleteRecoveredTempFiles");
        CTestSuiteLog::IsRunAlive(site.logDirectory.c_str());
        const auto runs = CTestSuiteLog::RunsLeftBehind((site.top / "stem").c_str());
        FUZZ_CHECK(runs && runs->size() <= 1, "more than one run left behind");
        CheckNothingOutsideChanged(before, Snapshot(sandbox.root(), site.logDirectory),
                                   "RunsLeftBehind");
    }
    // An input takes milliseconds. One that waits (on a FIFO, say) is cut short by a signal
    // of libFuzzer's own long before its -timeout, so the wait is caught here.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    FUZZ_CHECK(took < kMostTime, "the recovery took " + std::to_string(took.count()) + " ms");
    return 0;
}
