// Both locks are defined in this one file so that they are created at load in this order
// (fragment lock, then metadata lock) and destroyed at unload in the reverse order.
// No code holds one of them while taking the other.
#include "testlog/ProcessLocks.h"

namespace testreport
{

platform::ProcessLock g_FragmentFileLock;
platform::ProcessLock g_MetaTagLock;

} // namespace testreport
