# cmake -P script: the layering check reports forbidden includes. Builds a small tree under
# WORK with one file per case below, runs the check (CHECK) over it with the library's own
# rules (RULES), and compares its report with EXPECTED, the whole file.

# Headers that the cases include; each exists in the tree, as it does in the library.
set(headers
    include/testreport/TestLog.h
    src/baseutil/include/baseutil/SafeString.h
    src/baseutil/Utf8Encode.h
    src/platform/platform.h
    src/platform/windows_include.h
    src/testlog/FragmentHead.h
    src/testlog/SharedFile.h
    src/suitelog/FragmentCopy.h
    src/suitelog/RunLayout.h
    src/suitelog/FormatToBuffer.h
    src/junit/XmlEscape.h
    src/recovery/JournalFormat.h
    tests/support/Sandbox.h)

# One case a line: the including file, then its include. The first group is allowed and
# must stay out of the report; each of the others is one report line.
set(cases
    "src/testlog/OwnPart.cpp|#include \"suitelog/FormatToBuffer.h\""
    "src/baseutil/NextToIt.cpp|#include \"Utf8Encode.h\""
    "src/junit/NarrowHeader.cpp|#include \"suitelog/FragmentCopy.h\""
    "src/junit/PublicHeader.cpp|#include <testreport/TestLog.h>"
    "src/junit/NotOurs.cpp|#include <vector>"
    "src/recovery/NarrowHeader.cpp|#include \"suitelog/RunLayout.h\""
    "tools/testreport-recover/main.cpp|#include <testreport/TestLog.h>"
    # A part that the includer may not use, in every spelling.
    "src/recovery/UsesJUnit.cpp|#include \"junit/XmlEscape.h\""
    "tools/testreport-recover/Platform.cpp|#include \"platform/platform.h\""
    "src/testlog/UsesJUnit.cpp|#include \"junit/XmlEscape.h\""
    "src/suitelog/Angled.cpp|#  include <recovery/JournalFormat.h>"
    "src/platform/UsesBaseutil.cpp|#include <baseutil/SafeString.h>"
    "include/testreport/Internal.h|#include <testlog/FragmentHead.h>"
    "tools/testreport-recover/Internal.cpp|#include \"recovery/JournalFormat.h\""
    "integrations/gtest/src/Platform.cpp|#include \"platform/platform.h\""
    # A header that its part keeps to itself.
    "src/junit/WideHeader.cpp|#include \"testlog/SharedFile.h\""
    "src/junit/Relative.cpp|#include \"../testlog/SharedFile.h\""
    "src/capi/WindowsProxy.cpp|#include \"platform/windows_include.h\""
    "src/capi/BaseutilPrivate.cpp|#include \"../baseutil/Utf8Encode.h\""
    # A file of no part.
    "src/junit/TestSupport.cpp|#include \"../../tests/support/Sandbox.h\"")

set(tree "${WORK}/tree")
file(REMOVE_RECURSE "${tree}")
foreach(header IN LISTS headers)
    file(WRITE "${tree}/${header}" "// ${header}\n#pragma once\n")
endforeach()
foreach(case IN LISTS cases)
    string(FIND "${case}" "|" bar)
    string(SUBSTRING "${case}" 0 ${bar} file)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${case}" ${start} -1 include)
    file(WRITE "${tree}/${file}" "// ${file}\n\n${include}\n")
endforeach()

set(report "${WORK}/report.txt")
execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${tree}" "-DRULES=${RULES}" "-DREPORT=${report}"
        -P "${CHECK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message("${output}")
    message(FATAL_ERROR "layering fixture: FAILED: the check passed a tree with forbidden includes")
endif()
file(READ "${report}" actual)
file(READ "${EXPECTED}" expected)
string(REPLACE "\r" "" expected "${expected}") # a checkout with Windows line ends
if(NOT actual STREQUAL expected)
    message("${output}")
    message(FATAL_ERROR "layering fixture: FAILED: the report (above) differs from ${EXPECTED}")
endif()
message("layering fixture: the report matches")
