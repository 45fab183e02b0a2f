// Windows-only fixtures: Documents redirection, OEM file functions, code-page conversions.
#include "support/windows/WindowsTestSupport.h"

#include "support/Sandbox.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <stdexcept>
#include <system_error>

namespace testsupport
{

namespace
{

const wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

[[noreturn]] void ThrowLastError(const std::string& what)
{
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

void Check(LSTATUS status, const std::string& what)
{
    // Registry functions return their error code instead of leaving it for GetLastError, so it
    // comes in as a parameter.
    if (status != ERROR_SUCCESS)
        throw std::system_error(static_cast<int>(status), std::system_category(), what);
}

} // namespace

std::filesystem::path KnownDocumentsFolder(HRESULT& status)
{
    PWSTR found = nullptr;
    status = ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &found);
    // The shell allocates the path and leaves freeing it to the caller, also when the call fails.
    // The owner frees it on both returns below, after the path object has taken its copy.
    std::unique_ptr<wchar_t, decltype(&::CoTaskMemFree)> owned(found, &::CoTaskMemFree);
    if (FAILED(status) || !found)
        return std::filesystem::path();
    return std::filesystem::path(found);
}

DocumentsRedirect::DocumentsRedirect(const std::filesystem::path& folder)
    : m_KeyName(L"Software\\TestReportTests\\" +
                std::filesystem::path(UniqueName("documents")).native())
{
    // HKEY_CURRENT_USER still means the user's real hive here. The handle stays open in m_Key,
    // because it becomes the root that the override points to.
    Check(::RegCreateKeyExW(HKEY_CURRENT_USER, m_KeyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &m_Key, nullptr),
          "cannot create the redirect key");
    HKEY shellFolders = nullptr;
    Check(::RegCreateKeyExW(m_Key, kUserShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &shellFolders, nullptr),
          "cannot create User Shell Folders");
    const std::wstring& value = folder.native();
    // The size counts bytes and includes the terminating null: a folder of 4 characters gives (4 +
    // 1) * 2 = 10. The result is checked only after the key is closed, so that a throw does not
    // leak the handle.
    const LSTATUS set = ::RegSetValueExW(shellFolders, L"Personal", 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(value.c_str()),
                                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(shellFolders);
    Check(set, "cannot set Personal");
    // This comes last, because the steps above must reach the real hive. From here on a lookup of
    // User Shell Folders under HKEY_CURRENT_USER ends in the key filled above.
    Check(::RegOverridePredefKey(HKEY_CURRENT_USER, m_Key), "cannot override HKEY_CURRENT_USER");
}

DocumentsRedirect::~DocumentsRedirect()
{
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    ::RegCloseKey(m_Key);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_KeyName.c_str());
}

OemFileApis::OemFileApis() : m_WasAnsi(::AreFileApisANSI() != FALSE)
{
    ::SetFileApisToOEM();
}

OemFileApis::~OemFileApis()
{
    // If the process was already in OEM mode at construction, it stays there, so an inner object
    // does not end the mode of an outer one.
    if (m_WasAnsi)
        ::SetFileApisToANSI();
}

std::string NarrowIn(UINT codePage, const std::wstring& text)
{
    // The conversion function rejects a length of zero, which would look like an unrepresentable
    // text below.
    if (text.empty())
        return std::string();
    const bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    // UTF-8 reports bad input through WC_ERR_INVALID_CHARS and does not accept the used-default
    // pointer. Other code pages report it through that pointer, and WC_NO_BEST_FIT_CHARS keeps
    // them from quietly putting a similar character in its place.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int size =
        ::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr,
                              0, nullptr, utf8 ? nullptr : &usedDefault);
    if (size <= 0 || usedDefault)
        throw std::runtime_error("text not representable in code page " + std::to_string(codePage));
    // The lengths are passed explicitly, so size counts no terminating null and the string gets
    // exactly the converted bytes.
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                          narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::wstring WideIn(UINT codePage, const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // With MB_ERR_INVALID_CHARS an invalid sequence makes the result 0 instead of being replaced
    // or dropped, and the check below turns that into an exception.
    const int size = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0)
        ThrowLastError("invalid text for code page " + std::to_string(codePage));
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                          static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8(const std::wstring& text)
{
    return NarrowIn(CP_UTF8, text);
}

std::string SystemMessage(DWORD code)
{
    char buffer[1024] = {};
    // Without IGNORE_INSERTS a message containing %1 would need arguments that are not given here.
    // On failure the length is 0 and the result is an empty text.
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace testsupport
