// The DLLs as an application sees them: their names, what they export, and one C++
// runtime shared with the application, so that error categories compare equal.
#include "windows/WindowsTestHelpers.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ios>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace
{

template <class T>
const T* At(HMODULE module, DWORD offset)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + offset);
}

const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int entry)
{
    const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
    const auto* nt = At<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    return nt->OptionalHeader.DataDirectory[entry];
}

// The names in a loaded module's export table.
std::vector<std::string> ExportedNames(HMODULE module)
{
    const IMAGE_DATA_DIRECTORY& directory = Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    std::vector<std::string> names;
    if (directory.Size == 0)
        return names;
    const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(module, directory.VirtualAddress);
    const auto* nameOffsets = At<DWORD>(module, exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(At<char>(module, nameOffsets[i]));
    return names;
}

// The DLL names in a loaded module's import table, in lower case.
std::set<std::string> ImportedModules(HMODULE module)
{
    const IMAGE_DATA_DIRECTORY& directory = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    std::set<std::string> names;
    if (directory.Size == 0)
        return names;
    for (const auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
         entry->Name != 0; ++entry)
    {
        std::string name = At<char>(module, entry->Name);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    return names;
}

bool StartsWithAny(const std::string& name, const std::vector<std::string>& prefixes)
{
    for (const std::string& prefix : prefixes)
    {
        if (name.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(WindowsModules, LibrariesAreTestreportDllAndBaseutilDll)
{
    EXPECT_NE(::GetModuleHandleW(L"testreport.dll"), nullptr);
    EXPECT_NE(::GetModuleHandleW(L"baseutil.dll"), nullptr);
    EXPECT_EQ(::GetModuleHandleW(L"libtestreport.dll"), nullptr);
    EXPECT_EQ(::GetModuleHandleW(L"libbaseutil.dll"), nullptr);
}

// Every exported name belongs to the public classes and functions (GCC's mangling) or to
// the C interface (tr_, unmangled; its exact list is checked against testreport.h), and the
// one test hook, the monotonic clock that the test programs replace.
TEST(WindowsModules, ExportsAreThePublicInterfaceOnly)
{
    const struct
    {
        const wchar_t* module;
        std::vector<std::string> allowed;
        std::vector<std::string> required;
    } cases[] = {
        {L"testreport.dll",
         {"_ZN8CTestLog", "_ZNK8CTestLog", "_ZN13CTestSuiteLog", "_ZNK13CTestSuiteLog",
          "_Z16SanitizeFileName", "_Z15IsPassingStatus", "_ZN10testreport19OperatingSystemText",
          "_ZN10testreport27SetMonotonicClockForTesting", "_ZN10testreport17TakeSwitchNotices",
          "_ZN10testreport13FailureReason", "tr_"},
         {"_ZN13CTestSuiteLog19TestSuiteLogCleanupEv", "_ZN13CTestSuiteLog19m_StemDirectoryNameE",
          "_ZN8CTestLog4OpenEv", "_ZN8CTestLog5CloseEv", "tr_suite_create", "tr_last_error"}},
        {L"baseutil.dll",
         {"_ZN11CSafeString",
          "_ZNK11CSafeString",
          "_ZN13CSimpleBuffer",
          "_ZN12CZKException",
          "_ZN19CZKRunTimeException",
          "_ZTI12CZKException",
          "_ZTV12CZKException",
          "_ZTS12CZKException",
          "_ZTI19CZKRunTimeException",
          "_ZTV19CZKRunTimeException",
          "_ZTS19CZKRunTimeException",
          "_Z10ZkCopyFile",
          "_Z11Utf16ToUtf8",
          "_Z15ReleaseUtf8Text",
          "_Z12TimeToString",
          "_Z19CurrentTimeToString",
          "_ZN8baseutil12WideFromUtf8",
          "_ZN8baseutil16IsWellFormedUtf8",
          "_ZN8baseutil14TornUtf8Length",
          "_ZN8baseutil11AdvanceUtf8"},
         {"_Z11Utf16ToUtf813basic_sv_wrapIwE", "_ZTI19CZKRunTimeException"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::filesystem::path(c.module).string());
        const HMODULE module = ::GetModuleHandleW(c.module);
        ASSERT_NE(module, nullptr);
        const std::vector<std::string> names = ExportedNames(module);
        for (const std::string& name : names)
            EXPECT_TRUE(StartsWithAny(name, c.allowed)) << "unexpected export " << name;
        for (const std::string& name : c.required)
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST(WindowsModules, LibrariesAndApplicationShareOneDynamicCppRuntime)
{
    const HMODULE application = ::GetModuleHandleW(nullptr);
    for (const wchar_t* name : {L"testreport.dll", L"baseutil.dll"})
    {
        const std::set<std::string> imports = ImportedModules(::GetModuleHandleW(name));
        EXPECT_EQ(imports.count("libstdc++-6.dll"), 1u);
    }
    EXPECT_EQ(ImportedModules(application).count("libstdc++-6.dll"), 1u);
    EXPECT_EQ(ImportedModules(application).count("testreport.dll"), 1u);
}

// This program links the DLL's import library as an application does; the stream
// failure thrown inside the DLL compares equal to the code this program knows.
TEST(WindowsModules, StreamFailureFromTheLibraryIsTheApplicationsIoErrcStream)
{
    testsupport::DocumentsSandbox sandbox;
    CTestSuiteLog suite("Module", sandbox.uniqueSubPath().c_str(), nullptr, true, nullptr);
    suite.AddTestLog("Closed");
    CTestLog* test = suite.CurrentTestLog();
    test->Close();
    try
    {
        test->Write(TS_INFO, "after close");
        ADD_FAILURE() << "no exception";
    }
    catch (const std::ios_base::failure& failure)
    {
        EXPECT_TRUE(failure.code() == std::io_errc::stream);
        EXPECT_EQ(&failure.code().category(), &std::iostream_category());
    }
    suite.AttemptDeleteTempFiles();
}
