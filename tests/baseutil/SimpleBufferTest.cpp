// CSimpleBuffer: Get hands out a writable block of at least the asked size, and Get(0)
// gives back the block last written.
#include <baseutil/SimpleBuffer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(SimpleBuffer, GetZeroBeforeAnyAllocationIsNull)
{
    CSimpleBuffer buffer;
    EXPECT_EQ(buffer.Get(0), nullptr);
}

TEST(SimpleBuffer, GetZeroReturnsTheBlockLastWritten)
{
    // The order matters: each row asks the same buffer again.
    const struct
    {
        const char* what;
        std::size_t size;
        const char* text;
    } cases[] = {
        {"first allocation", 6, "hello"},           {"smaller request after a larger one", 3, "ab"},
        {"an empty text with its zero", 1, ""},     {"growth", 5000, "grown well beyond"},
        {"the same size again", 5000, "same size"}, {"small again", 16, "small again"},
    };
    CSimpleBuffer buffer;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        char* block = buffer.Get(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(buffer.Capacity(), c.size);
        // The whole requested size is writable (checked by the sanitizer build).
        std::memset(block, '#', c.size);
        std::memcpy(block, c.text, std::strlen(c.text) + 1);

        char* again = buffer.Get(0);
        EXPECT_EQ(again, block);
        EXPECT_EQ(std::string(again), c.text);
        // Get(0) neither frees nor shrinks the block.
        EXPECT_EQ(buffer.Get(0), block);
        EXPECT_GE(buffer.Capacity(), c.size);
    }
}
