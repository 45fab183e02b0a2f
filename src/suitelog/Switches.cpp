// Reading the environment switches.
#include "suitelog/Switches.h"

#include <cstdlib>
#include <string_view>

namespace testreport
{

namespace
{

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

} // namespace

SwitchValue ReadSwitch(const char* name, std::string* text)
{
    const char* value = std::getenv(name);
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

} // namespace testreport
