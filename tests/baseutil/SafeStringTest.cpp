// CSafeString and basic_sv_wrap: absent versus empty text, owned copies, wide text stored
// as UTF-8.
#include <baseutil/SafeString.h>
#include <baseutil/StringView.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

// Checks how text passes from a view into an owned string, and that no text and empty text stay
// apart on the way. A view made by default or from a null pointer is not given, and a string built
// from null holds no buffer, while empty text yields a real, terminated one. The later tests cover
// replacement through set, copies with buffers of their own, and moves that hand the buffer over.
TEST(StringViewWrap, NullCStringIsTheAbsentView)
{
    const basic_sv_wrap<char> narrow(static_cast<const char*>(nullptr));
    EXPECT_FALSE(narrow.given());
    EXPECT_TRUE(narrow.empty());
    EXPECT_EQ(narrow.size(), 0u);

    const basic_sv_wrap<wchar_t> wide(static_cast<const wchar_t*>(nullptr));
    EXPECT_FALSE(wide.given());
    EXPECT_EQ(wide.size(), 0u);

    EXPECT_FALSE(basic_sv_wrap<char>().given());
}

TEST(StringViewWrap, EveryGivenTextIsPresentEvenWhenEmpty)
{
    const char* text = "abc";
    const std::string owned = "hello";
    const struct
    {
        const char* what;
        basic_sv_wrap<char> view;
        std::string_view expected;
    } cases[] = {
        {"empty C string", "", ""},
        {"C string", text, "abc"},
        {"pointer and length", basic_sv_wrap<char>(text, 2), "ab"},
        {"pointer and zero length", basic_sv_wrap<char>(text, 0), ""},
        {"std::string", owned, "hello"},
        {"std::string_view", std::string_view("view"), "view"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.view.given());
        EXPECT_EQ(c.view.view(), c.expected);
        EXPECT_EQ(c.view.size(), c.expected.size());
    }
    // The view points at the caller's characters instead of copying them.
    EXPECT_EQ(basic_sv_wrap<char>(text).data(), text);
    EXPECT_TRUE(basic_sv_wrap<wchar_t>(L"").given());
}

TEST(SafeString, AbsentAndEmptyTextDiffer)
{
    const CSafeString defaulted;
    EXPECT_EQ(defaulted.get(), nullptr);
    EXPECT_TRUE(defaulted.empty());

    const CSafeString absent(static_cast<const char*>(nullptr));
    EXPECT_EQ(absent.get(), nullptr);
    EXPECT_TRUE(absent.empty());
    // The conversion turns a null pointer into an empty view, so absence can be told from
    // emptiness through get() but not through the view.
    EXPECT_EQ(std::string_view(absent), "");

    const CSafeString absentWide(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(absentWide.get(), nullptr);
    EXPECT_TRUE(absentWide.empty());

    const CSafeString empty("");
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_STREQ(empty.get(), "");
    EXPECT_TRUE(empty.empty());

    const CSafeString emptyWide(L"");
    ASSERT_NE(emptyWide.get(), nullptr);
    EXPECT_STREQ(emptyWide.get(), "");
    EXPECT_TRUE(emptyWide.empty());
}

TEST(SafeString, KeepsAnOwnedZeroTerminatedCopyOfTheView)
{
    std::string source = "abcdef";
    // The view ends after three of six characters and no zero follows there, so the string must
    // add its own terminator to give "abc".
    const CSafeString part(basic_sv_wrap<char>(source.data(), 3));
    const CSafeString whole(source);
    // Overwrites the source with text of the same length; a string that had kept a pointer would
    // now read X instead of its letters.
    source.assign("XXXXXX");
    EXPECT_STREQ(part.get(), "abc");
    EXPECT_EQ(part.size(), 3u);
    EXPECT_FALSE(part.empty());
    EXPECT_STREQ(whole.get(), "abcdef");
    EXPECT_EQ(std::string_view(whole), "abcdef");

    // A zero inside the text is an ordinary character, so the length cannot come from strlen:
    // three characters are kept and the terminator stands at index 3.
    const char withZero[] = {'a', '\0', 'b'};
    const CSafeString embedded(basic_sv_wrap<char>(withZero, 3));
    EXPECT_EQ(std::string_view(embedded), std::string_view(withZero, 3));
    EXPECT_EQ(embedded.get()[3], '\0');
}

TEST(SafeString, WideTextIsStoredAsUtf8)
{
    // Where wchar_t has 16 bits, the last row enters as the two surrogates D83D and DE00 and must
    // still come out as one four-byte sequence.
    const struct
    {
        const char* what;
        const wchar_t* wide;
        const char* utf8;
    } cases[] = {
        {"ASCII", L"plain", "plain"},
        {"two-byte sequence", L"caf\u00E9", "caf\xC3\xA9"},
        {"three-byte sequence", L"\u20AC 5", "\xE2\x82\xAC 5"},
        {"four-byte sequence", L"\U0001F600!", "\xF0\x9F\x98\x80!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CSafeString constructed(c.wide);
        EXPECT_EQ(std::string_view(constructed), c.utf8);
        EXPECT_STREQ(constructed.get(), c.utf8);

        // Starts with longer text, so that remains of the old content would show after the call.
        CSafeString replaced("old text that is longer");
        replaced.set(c.wide);
        EXPECT_EQ(std::string_view(replaced), c.utf8);
    }
}

TEST(SafeString, SetReplacesTheContentAsConstructionWould)
{
    CSafeString text("first");
    text.set("second, longer");
    EXPECT_STREQ(text.get(), "second, longer");
    text.set("");
    ASSERT_NE(text.get(), nullptr);
    EXPECT_STREQ(text.get(), "");
    // Null must take the string back to holding no buffer, not to empty text, and it must accept
    // new text afterwards.
    text.set(static_cast<const char*>(nullptr));
    EXPECT_EQ(text.get(), nullptr);
    EXPECT_TRUE(text.empty());
    text.set("again");
    EXPECT_STREQ(text.get(), "again");
    text.set(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(text.get(), nullptr);
}

TEST(SafeString, CopiesAreIndependent)
{
    CSafeString original("original");
    CSafeString copy(original);
    CSafeString assigned("something else");
    assigned = original;
    // Addresses are compared here, not texts: equal ones would mean a shared buffer.
    EXPECT_NE(copy.get(), original.get());
    EXPECT_NE(assigned.get(), original.get());

    original.set("changed");
    EXPECT_STREQ(copy.get(), "original");
    EXPECT_STREQ(assigned.get(), "original");
    copy.set("copy changed");
    EXPECT_STREQ(original.get(), "changed");
    EXPECT_STREQ(assigned.get(), "original");

    const CSafeString absent;
    CSafeString absentCopy(absent);
    EXPECT_EQ(absentCopy.get(), nullptr);
    assigned = absent;
    EXPECT_EQ(assigned.get(), nullptr);

    const CSafeString empty("");
    const CSafeString emptyCopy(empty);
    ASSERT_NE(emptyCopy.get(), nullptr);
    EXPECT_STREQ(emptyCopy.get(), "");

    CSafeString self("self");
    CSafeString& alias = self;
    // An assignment that freed its own buffer before copying from the other side would read
    // released memory here.
    self = alias;
    EXPECT_STREQ(self.get(), "self");
}

TEST(SafeString, MovedFromStringCanBeDestroyedAndReused)
{
    // Held by pointer so that the moved-from string can be destroyed while the target still lives;
    // a buffer owned by both would be freed twice.
    auto source = std::make_unique<CSafeString>("moved text");
    const char* buffer = source->get();
    CSafeString target(std::move(*source));
    EXPECT_STREQ(target.get(), "moved text");
    // The move hands over the buffer itself, without a copy.
    EXPECT_EQ(target.get(), buffer);
    source->set("reused");
    EXPECT_STREQ(source->get(), "reused");
    source.reset();

    CSafeString assigned("to be replaced");
    CSafeString other("other");
    assigned = std::move(other);
    EXPECT_STREQ(assigned.get(), "other");
    other = CSafeString("after move");
    EXPECT_STREQ(other.get(), "after move");
}
