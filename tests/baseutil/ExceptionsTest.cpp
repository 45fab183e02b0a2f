// The base utility exceptions: their hierarchy and the message they carry.
#include <baseutil/Exceptions.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

// Pins down the two exception types, partly at compile time and partly at run time. The assertions
// fix the chain from std::runtime_error through CZKException to CZKRunTimeException, and that both
// can be copied. The tests then check that the message outlives the text it was built from, and
// which handlers each type reaches.
static_assert(std::is_base_of_v<std::runtime_error, CZKException>);
static_assert(std::is_base_of_v<CZKException, CZKRunTimeException>);
static_assert(std::is_copy_constructible_v<CZKException>);
static_assert(std::is_copy_constructible_v<CZKRunTimeException>);

TEST(ZKExceptions, CarryAnOwnedCopyOfTheMessage)
{
    auto message = std::make_unique<std::string>("Could not create 'x': denied");
    const CZKException plain(message->c_str());
    const CZKRunTimeException runTime(message->c_str());
    // Frees the source text before what() is read, so an exception that kept only the pointer
    // would read released memory.
    message.reset();
    EXPECT_STREQ(plain.what(), "Could not create 'x': denied");
    EXPECT_STREQ(runTime.what(), "Could not create 'x': denied");

    const CZKRunTimeException copy(runTime);
    EXPECT_STREQ(copy.what(), "Could not create 'x': denied");
}

TEST(ZKExceptions, RunTimeExceptionIsCaughtAsEachBase)
{
    try
    {
        throw CZKRunTimeException("run time");
    }
    catch (const CZKException& caught)
    {
        EXPECT_STREQ(caught.what(), "run time");
        // The handler binds by reference, so the object is not sliced and keeps its dynamic type.
        EXPECT_NE(dynamic_cast<const CZKRunTimeException*>(&caught), nullptr);
    }
    try
    {
        throw CZKRunTimeException("as runtime_error");
    }
    catch (const std::runtime_error& caught)
    {
        EXPECT_STREQ(caught.what(), "as runtime_error");
    }
}

TEST(ZKExceptions, PlainExceptionIsNotARunTimeException)
{
    bool caughtAsRunTime = false;
    bool caughtAsPlain = false;
    try
    {
        // Handlers are tried in order, so the derived one stands first and must let a plain
        // exception pass on to the second.
        throw CZKException("plain");
    }
    catch (const CZKRunTimeException&)
    {
        caughtAsRunTime = true;
    }
    catch (const CZKException& caught)
    {
        caughtAsPlain = true;
        EXPECT_STREQ(caught.what(), "plain");
    }
    EXPECT_FALSE(caughtAsRunTime);
    EXPECT_TRUE(caughtAsPlain);
}
