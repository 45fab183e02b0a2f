// Test fixtures: a private temporary folder, environment guards, a Documents folder of the
// test's own where the platform allows it, and whole-file reading.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

// A fresh, uniquely named folder under the system's temporary folder, removed at the end.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// Sets (or, with nullopt, unsets) one environment variable and restores it at the end.
class EnvGuard
{
public:
    EnvGuard(std::string name, std::optional<std::string> value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string m_Name;
    std::optional<std::string> m_Saved;
};

std::optional<std::string> GetEnv(const std::string& name);
void SetEnv(const std::string& name, const std::optional<std::string>& value);

// Where suite logs of this test land. On POSIX the Documents folder is redirected to a
// temporary HOME of the test's own; on Windows it is the user's real Documents folder
// (shared by all processes), so tests keep apart by a unique sub-path.
class DocumentsSandbox
{
public:
    DocumentsSandbox();
    ~DocumentsSandbox();
    DocumentsSandbox(const DocumentsSandbox&) = delete;
    DocumentsSandbox& operator=(const DocumentsSandbox&) = delete;

    // The Documents folder that a suite log constructed now finds.
    const std::filesystem::path& documents() const { return m_Documents; }
    // documents() / "Ombrel Test Suite" / "ZK Reports"
    std::filesystem::path stem() const;
    // A sub-path no other test of any process uses; its folder is removed at the end.
    const std::string& uniqueSubPath() const { return m_SubPath; }

private:
    struct Impl;
    Impl* m_Impl;
    std::filesystem::path m_Documents;
    std::string m_SubPath;
};

// A name unique across processes and calls, usable as one folder name.
std::string UniqueName(const std::string& prefix);

// True while this process holds the file open (a descriptor or handle refers to it). On
// Windows it tells whether any handle of any process keeps the file from being opened
// exclusively.
bool FileIsOpen(const std::filesystem::path& file);

// The file's bytes exactly as they are on disk.
std::string ReadFileBytes(const std::filesystem::path& file);

// What a text-mode write of `text` puts on disk on this platform ("\n" becomes CR LF on
// Windows). Expected texts are written with "\n" and passed through this.
std::string OnDisk(const std::string& text);

// Splits on "\n", keeping no line ends; a final line end gives no empty last element.
std::vector<std::string> SplitLines(const std::string& text);

// The file's lines without their line ends, LF or CR LF.
std::vector<std::string> ReadFileLines(const std::filesystem::path& file);

} // namespace testsupport
