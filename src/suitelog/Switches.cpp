// Reading the environment switches, and the notices about values that are neither on nor
// off.
#include "suitelog/Switches.h"

#include <testreport/SwitchNotices.h>

#include "platform/platform.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace testreport
{

namespace
{

// Compares without regard to case by lowering ASCII letters of `text` only, whatever the locale,
// so `word` must be given in lower case: "TRUE" matches "true", since 'T' - 'A' + 'a' is 't'.
bool IsWord(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c =
            text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != word[i])
            return false;
    }
    return true;
}

// The process's notices: the variables that had one, and those not yet taken.
struct Notices
{
    // Held for both containers, by Notice when it adds and by TakeSwitchNotices when it empties
    // `pending`.
    platform::ProcessLock lock;
    std::set<std::string> noticed;
    std::vector<std::string> pending;
};

Notices& ProcessNotices()
{
    // Built on first use, so a switch read during another file's static initialisation finds it
    // ready.
    static Notices notices;
    return notices;
}

void Notice(const char* name, std::string_view value, bool byDefault)
{
    Notices& notices = ProcessNotices();
    std::lock_guard<platform::ProcessLock> guard(notices.lock);
    // The insertion fails for a name already in the set, so a later odd value of the same variable
    // adds nothing, even once its first notice has been taken.
    if (!notices.noticed.insert(name).second)
        return;
    // One line, whatever the value holds.
    std::string shown(value);
    for (char& c : shown)
    {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    notices.pending.push_back(std::string(name) + "=" + shown +
                              " is neither on (1, true, on, yes) nor off (0, false, off, no): "
                              "it stays " +
                              (byDefault ? "on" : "off"));
}

} // namespace

SwitchValue ReadSwitch(const char* name, std::string* text)
{
    const char* value = std::getenv(name);
    // Filled before any return, so the caller has the text as written for every result, and an
    // empty string when the variable is not set.
    if (text)
        *text = value ? value : "";
    if (!value || !*value)
        return SwitchValue::Unset;
    for (const std::string_view off : {"0", "false", "off", "no"})
    {
        if (IsWord(value, off))
            return SwitchValue::Off;
    }
    for (const std::string_view on : {"1", "true", "on", "yes"})
    {
        if (IsWord(value, on))
            return SwitchValue::On;
    }
    return SwitchValue::Other;
}

// With `byDefault` true, "OFF" gives false, while "maybe" gives true and queues a notice.
bool SwitchIsOn(const char* name, bool byDefault)
{
    switch (ReadSwitch(name))
    {
    case SwitchValue::On:
        return true;
    case SwitchValue::Off:
        return false;
    case SwitchValue::Other:
        // A notice lost to a lack of memory does not change how the switch is read.
        try
        {
            // ReadSwitch was not asked for the text, so it is fetched again; the variable may be
            // gone by now, hence the null check.
            const char* value = std::getenv(name);
            Notice(name, value ? value : "", byDefault);
        }
        catch (...)
        {
        }
        return byDefault;
    case SwitchValue::Unset:
        break;
    }
    return byDefault;
}

std::vector<std::string> TakeSwitchNotices()
{
    Notices& notices = ProcessNotices();
    std::lock_guard<platform::ProcessLock> guard(notices.lock);
    std::vector<std::string> taken;
    // The swap empties `pending` under the lock, so each notice is handed out once; `noticed`
    // keeps its names.
    taken.swap(notices.pending);
    return taken;
}

} // namespace testreport
