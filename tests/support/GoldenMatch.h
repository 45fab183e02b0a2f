// GoogleTest assertions over whole texts that show a unified diff when they differ.
#pragma once

#include "support/Golden.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport
{

// EXPECT_TRUE(SameText(expected, actual)): on a difference the message is the unified diff.
inline ::testing::AssertionResult SameText(const std::string& expected, const std::string& actual)
{
    const std::string diff = UnifiedDiff(expected, actual);
    if (diff.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the text differs from the expected one:\n" << diff;
}

} // namespace testsupport
