// The library's two process-wide locks.
#pragma once

#include "platform/platform.h"

namespace testreport
{

// Serialises every open, close and message write on any fragment file of the process.
extern platform::ProcessLock g_FragmentFileLock;
// Serialises appending metadata items to any suite log.
extern platform::ProcessLock g_MetaTagLock;

} // namespace testreport
