// Notices about the library's environment switches: a value of an on/off switch that is
// neither on nor off is reported, once, rather than guessed at.
#pragma once

#include <testreport/Export.h>

#include <string>
#include <vector>

namespace testreport
{

// The notices not yet taken in this process, oldest first, one line each:
// "ZK_SYNC_ON_CLOSE=maybe is neither on (1, true, on, yes) nor off (0, false, off, no): it
// stays off". ZK_RECOVERY_STATE and ZK_SYNC_ON_CLOSE are read this way; each variable gives
// at most one notice per process, and each notice is handed out once, to whichever caller
// takes it first (the C interface's tr_last_warning takes them too). Any thread.
TESTREPORT_API std::vector<std::string> TakeSwitchNotices();

} // namespace testreport
