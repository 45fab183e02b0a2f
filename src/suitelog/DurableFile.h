// Files that survive a power cut: a new version of a file written beside it and renamed over
// it once it is on the device, and the switch that syncs each record as it closes.
#pragma once

#include <fstream>
#include <memory>
#include <string>

namespace testreport
{

// The name under which the next version of the file at `path` is written: the file's own
// name and ".partial", so that no reader takes it for a report or a JUnit file, and no
// other run writes it. A name too long for that keeps its first part and a hash of the
// whole before ".partial".
std::string PartialPath(const std::string& path);

// Writes a new version of the file at `path`: the stream writes into a new file at
// PartialPath(path), and Commit makes it durable and renames it over `path`, so that a
// power cut or a failure leaves the old file (or none) or the new one, never a part. A
// writer destroyed without a successful Commit removes its new file.
//
// Failures raise std::ios_base::failure as a file stream with exceptions on raises them:
// the constructor's when the new file cannot be created, the stream's when a write fails,
// Commit's when the file cannot be flushed, synced or renamed. Nested in each (for
// std::rethrow_if_nested) is a std::filesystem::filesystem_error with the system's reason
// and `path` (the directory's path when its entries cannot be synced).
class DurableFileWriter
{
public:
    // `text`: "\n" is stored as a text-mode stream stores it (CR LF on Windows).
    DurableFileWriter(const std::string& path, bool text);
    ~DurableFileWriter();
    DurableFileWriter(const DurableFileWriter&) = delete;
    DurableFileWriter& operator=(const DurableFileWriter&) = delete;

    // A file stream whose own file is never opened: it writes through the new file's buffer.
    // A file stream, since the records' headers are written to one.
    std::ofstream& Stream() noexcept;

    // Flushes the stream, syncs the new file, closes it, renames it over the old one and
    // syncs the directory's entries.
    void Commit();

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// True when ZK_SYNC_ON_CLOSE is on (off when unset; a value neither on nor off leaves it
// off and is noticed, see SwitchIsOn): each
// record's fragment is then synced before it is closed, and the journal after the line of
// the closed record. Read at each close, as ZK_JUNIT_REPORT is read at each report.
bool SyncOnCloseWanted();

} // namespace testreport
