// The fixed text that opens every fragment head.
#pragma once

#include <string_view>

namespace testreport
{

// The character set and local styles that open a fragment head; the report's fragment copy
// recognises a head by this opening.
inline constexpr std::string_view kFragmentHeadOpening =
    "<META charset=\"UTF-8\" /><STYLE type='text/css'>";

// The whole fixed part of a fragment head, up to the test name.
inline constexpr std::string_view kFragmentHeadPrefix =
    "<META charset=\"UTF-8\" /><STYLE type='text/css'>.err_log, .warn_log { color: Red; }"
    ".err_log { font-weight: bold; }.label, .content { font-family: monospace; white-space: "
    "pre-line; }</STYLE><DIV style='font-weight: bold;display=inline;background-color:#DDDDDD'>";

} // namespace testreport
