// The open fragment file that a record shares with its copies.
#pragma once

#include <testreport/TestLog.h>

#include <atomic>
#include <cstdio>

// Set by the record that opened the file and cleared by it before the stream is closed,
// so that a copy never writes through a closed stream.
struct CTestLog::SharedFile
{
    explicit SharedFile(std::FILE* opened) noexcept : file(opened) {}

    std::atomic<std::FILE*> file;
};
