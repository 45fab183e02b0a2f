// The library's environment switches, read one way: ZK_JUNIT_REPORT, ZK_RECOVERY_STATE and
// ZK_SYNC_ON_CLOSE. (ZK_SHOW_EXTENDED_SUMMARY keeps its own rule: any non-empty value.)
#pragma once

#include <string>

namespace testreport
{

enum class SwitchValue
{
    Unset, // not set, or empty
    Off,   // "0", "false", "off" or "no", in any case
    On,    // "1", "true", "on" or "yes", in any case
    Other, // any other text: a path, where the switch takes one
};

// Reads the variable afresh; `text` (when given) receives its value.
SwitchValue ReadSwitch(const char* name, std::string* text = nullptr);

// Reads a switch that is only on or off: unset gives `byDefault`. A value that is neither
// on nor off is not guessed at: it gives `byDefault` too, and the first such value of each
// variable in the process becomes a notice for TakeSwitchNotices (public SwitchNotices.h).
bool SwitchIsOn(const char* name, bool byDefault);

} // namespace testreport
