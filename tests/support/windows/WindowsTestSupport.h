// Fixtures of the Windows-only tests: a Documents folder of the test process's own, the
// file functions switched to the OEM code page, and strict code-page conversions to
// compute expected names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <string>

namespace testsupport
{

// The Documents folder as SHGetKnownFolderPath reports it now; the HRESULT in `status`.
std::filesystem::path KnownDocumentsFolder(HRESULT& status);

// While it lives, this process (and only this one: HKEY_CURRENT_USER is overridden for the
// process) finds its Documents folder at `folder`, through the User Shell Folders key.
// Other processes sharing the user's registry keep theirs, so tests can run in parallel.
class DocumentsRedirect
{
public:
    explicit DocumentsRedirect(const std::filesystem::path& folder);
    ~DocumentsRedirect();
    DocumentsRedirect(const DocumentsRedirect&) = delete;
    DocumentsRedirect& operator=(const DocumentsRedirect&) = delete;

private:
    std::wstring m_KeyName;
    HKEY m_Key = nullptr;
};

// Switches the file functions of the process to the OEM code page while it lives.
class OemFileApis
{
public:
    OemFileApis();
    ~OemFileApis();
    OemFileApis(const OemFileApis&) = delete;
    OemFileApis& operator=(const OemFileApis&) = delete;

private:
    bool m_WasAnsi;
};

// Exact conversions in a code page; an unrepresentable text fails the calling test.
std::string NarrowIn(UINT codePage, const std::wstring& text);
std::wstring WideIn(UINT codePage, const std::string& text);
std::string Utf8(const std::wstring& text);

// The system's message for an error code, trailing line break and blanks removed.
std::string SystemMessage(DWORD code);

} // namespace testsupport
