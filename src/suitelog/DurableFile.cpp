// A new version of a file written beside it, synced and renamed over it; the sync switch.
#include "suitelog/DurableFile.h"

#include "platform/platform.h"
#include "suitelog/Switches.h"
#include "testlog/StreamFailure.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <streambuf>
#include <string_view>
#include <system_error>

namespace testreport
{

namespace
{

namespace platform = testreport::platform;

constexpr std::size_t kBufferSize = 64 * 1024;

// Sets `bit` on `stream`, whose exceptions are on; the failure that the stream raises for it
// is raised again with the system's `reason` and the file's `path` nested in it.
void Fail(std::ios& stream, std::ios::iostate bit, std::error_code reason, const std::string& path)
{
    try
    {
        stream.setstate(bit);
    }
    catch (const std::ios_base::failure& failure)
    {
        ThrowWithReason(failure, reason, path);
    }
}

// A stream buffer over a new file: a block of its own, written out when full; a write
// larger than the block goes to the file directly. A failing write raises the stream's
// failure with the reason nested (an output stream passes on what its buffer throws), so
// that the stream's own text stays what the user sees first.
class NewFileBuffer final : public std::streambuf
{
public:
    NewFileBuffer(platform::NewFile& file, std::ios& stream, const std::string& path)
        : m_File(file), m_Stream(stream), m_Path(path), m_Block(new char[kBufferSize])
    {
        setp(m_Block.get(), m_Block.get() + kBufferSize);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!WriteBlock())
            return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        if (size <= 0)
            return 0;
        if (size < epptr() - pptr())
        {
            std::memcpy(pptr(), data, static_cast<std::size_t>(size));
            pbump(static_cast<int>(size));
            return size;
        }
        if (!WriteBlock() || !Write(data, static_cast<std::size_t>(size)))
            return 0;
        return size;
    }

    int sync() override { return WriteBlock() ? 0 : -1; }

private:
    bool WriteBlock()
    {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        setp(m_Block.get(), m_Block.get() + kBufferSize);
        return size == 0 || Write(m_Block.get(), size);
    }

    bool Write(const char* data, std::size_t size)
    {
        const std::error_code error = m_File.Write(data, size);
        if (error)
            Fail(m_Stream, std::ios::badbit, error, m_Path);
        return !error;
    }

    platform::NewFile& m_File;
    std::ios& m_Stream;
    const std::string& m_Path;
    std::unique_ptr<char[]> m_Block;
};

} // namespace

std::string PartialPath(const std::string& path)
{
    constexpr std::string_view kSuffix = ".partial";
    // File systems hold names of up to 255 bytes (ext4) or units (NTFS): a long name keeps
    // its first part and a hash of the whole, so that the new file's name fits wherever the
    // file's own does, and stays the run's own.
    constexpr std::size_t kMaxName = 255;
    constexpr std::size_t kHashDigits = 16;
    const std::size_t nameStart = path.find_last_of("/\\") + 1;
    const std::size_t nameSize = path.size() - nameStart;
    if (nameSize + kSuffix.size() <= kMaxName)
        return path + std::string(kSuffix);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (std::size_t i = nameStart; i < path.size(); ++i)
    {
        hash ^= static_cast<unsigned char>(path[i]);
        hash *= 1099511628211ull;
    }
    std::size_t keep = kMaxName - kSuffix.size() - kHashDigits - 1;
    // Not inside a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(path[nameStart + keep]) & 0xC0) == 0x80)
        --keep;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string partial = path.substr(0, nameStart + keep) + '~';
    for (int shift = 60; shift >= 0; shift -= 4)
        partial += kHex[(hash >> shift) & 0xF];
    return partial + std::string(kSuffix);
}

struct DurableFileWriter::State
{
    explicit State(const std::string& target)
        : path(target), partial(PartialPath(target)), buffer(file, stream, path)
    {
        static_cast<std::ios&>(stream).rdbuf(&buffer);
    }

    std::string path;
    std::string partial;
    platform::NewFile file;
    // Before the buffer, which keeps a reference to it as a std::ios: a reference to a
    // virtual base may only be taken from a stream that exists.
    std::ofstream stream;
    NewFileBuffer buffer;
    bool created = false;
    bool committed = false;
};

DurableFileWriter::DurableFileWriter(const std::string& path, bool text)
    : m_State(std::make_unique<State>(path))
{
    State& state = *m_State;
    state.stream.exceptions(std::ios::failbit | std::ios::badbit);
    std::error_code error = state.file.Create(state.partial, text);
    // A new version left by a run that died while writing it is this file's own: it goes,
    // and so does a link at its name (the link, not what it points to).
    if (error)
    {
        const platform::EntryKind kind = platform::KindOf(state.partial);
        if ((kind == platform::EntryKind::File || kind == platform::EntryKind::Link) &&
            !platform::RemoveFile(state.partial))
            error = state.file.Create(state.partial, text);
    }
    state.created = !error;
    if (error)
        Fail(state.stream, std::ios::failbit, error, state.path);
}

DurableFileWriter::~DurableFileWriter()
{
    State& state = *m_State;
    if (!state.created || state.committed)
        return;
    state.file.Close();
    platform::RemoveFile(state.partial);
}

std::ofstream& DurableFileWriter::Stream() noexcept
{
    return m_State->stream;
}

void DurableFileWriter::Commit()
{
    State& state = *m_State;
    state.stream.flush();
    // Closing a file whose data are on the device already cannot lose them: a failing close
    // is not a failure of the file.
    if (const std::error_code error = state.file.Sync())
        Fail(state.stream, std::ios::badbit, error, state.path);
    state.file.Close();
    if (const std::error_code error = platform::ReplaceFile(state.partial, state.path))
        Fail(state.stream, std::ios::badbit, error, state.path);
    state.committed = true;
    const std::size_t separator =
        state.path.find_last_of(platform::kPathSeparator == '/' ? "/" : "/\\");
    const std::string directory =
        separator == std::string::npos ? std::string(".") : state.path.substr(0, separator);
    if (const std::error_code error =
            platform::SyncDirectory(directory.empty() ? std::string(1, '/') : directory))
        Fail(state.stream, std::ios::badbit, error, directory);
}

bool SyncOnCloseWanted()
{
    return SwitchIsOn("ZK_SYNC_ON_CLOSE", false);
}

} // namespace testreport
