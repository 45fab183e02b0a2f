// TEST_STATUS, the status of a message and of a test, and the rule by which a status passes.
#pragma once

#include <testreport/Export.h>

#include <cstdint>

// Every enumerator is zero or a single bit. A test's status is whatever the application
// stored last; combined values are allowed and IsPassingStatus tests their bits.
enum TEST_STATUS : std::uint32_t
{
    TS_UNKNOWN = 0x00000000,
    TS_PASS = 0x00000001,
    TS_INFO = 0x04000000,
    TS_WARNING = 0x08000000,
    TS_FAIL_INFO = 0x20000000,
    TS_ABORT = 0x40000000,
    TS_FAIL = 0x80000000,
};

constexpr TEST_STATUS operator|(TEST_STATUS left, TEST_STATUS right) noexcept
{
    return static_cast<TEST_STATUS>(static_cast<std::uint32_t>(left) |
                                    static_cast<std::uint32_t>(right));
}

// Passes when the status is exactly TS_WARNING, or has TS_PASS or TS_INFO and neither
// TS_ABORT nor TS_FAIL.
TESTREPORT_API bool IsPassingStatus(TEST_STATUS status) noexcept;
