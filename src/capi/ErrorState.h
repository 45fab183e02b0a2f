// The calling thread's last failure of the C interface, and the guard that every entry
// point passes.
#pragma once

#include <testreport/testreport.h>

#include <baseutil/Exceptions.h>

#include <filesystem>
#include <ios>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testreport::capi
{

// A failure that the C interface itself detects (a bad argument, no such record) or
// classifies: the code goes out as it is, the text after the function's name unless
// `named` is false (a library failure's own text, passed on unchanged).
class CapiError : public std::runtime_error
{
public:
    CapiError(int code, const std::string& text, bool named = true)
        : std::runtime_error(text), m_Code(code), m_Named(named)
    {
    }
    int code() const noexcept { return m_Code; }
    bool named() const noexcept { return m_Named; }

private:
    int m_Code;
    bool m_Named;
};

// Stores `text` as the thread's last error (a fixed text when even that fails) and
// returns `code`. What is stored is always UTF-8: each ill-formed part of `text` becomes
// U+FFFD.
int RecordFailure(int code, const char* text) noexcept;
int RecordFailure(int code, const char* function, const char* text) noexcept;
// As RecordFailure for a text in the file-system code page (the construction and copy
// failures quote paths and system messages in it): converted to UTF-8 as Utf8Message does.
int RecordNarrowFailure(int code, const char* text) noexcept;

// As RecordFailure for a file that could not be written or read: the failure's text and,
// where the library nested the system's reason in it, ": " + the reason + " (" + the file's
// path + ")".
int RecordFileFailure(int code, const std::exception& failure) noexcept;

// Runs `body` and turns whatever it throws into a result code and the thread's error
// text. The order matters: ios_base::failure and filesystem_error are system_errors, and
// CZKRunTimeException is a CZKException.
template <class Body>
int Guard(const char* function, Body&& body) noexcept
{
    try
    {
        body();
        return TR_OK;
    }
    catch (const CapiError& error)
    {
        return error.named() ? RecordFailure(error.code(), function, error.what())
                             : RecordFailure(error.code(), error.what());
    }
    catch (const std::bad_alloc& error)
    {
        return RecordFailure(TR_ENOMEM, error.what());
    }
    catch (const std::ios_base::failure& error)
    {
        return RecordFileFailure(TR_EIO, error);
    }
    catch (const CZKRunTimeException& error)
    {
        return RecordNarrowFailure(TR_ETEMPDIR, error.what());
    }
    catch (const CZKException& error)
    {
        return RecordNarrowFailure(TR_EDOCUMENTS, error.what());
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        return RecordFailure(TR_EIO, error.what());
    }
    catch (const std::system_error& error)
    {
        // What is left of the system errors are the strict text conversions.
        return RecordFailure(TR_ECONVERT, error.what());
    }
    catch (const std::exception& error)
    {
        return RecordFailure(TR_EINTERNAL, error.what());
    }
    catch (...)
    {
        return RecordFailure(TR_EINTERNAL, function, "unknown exception");
    }
}

// Throws TR_EINVAL naming the argument when `pointer` is null.
template <class T>
T* Require(T* pointer, const char* name)
{
    if (!pointer)
        throw CapiError(TR_EINVAL, std::string(name) + " is null");
    return pointer;
}

} // namespace testreport::capi
