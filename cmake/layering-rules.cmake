# The layering of the library: which part's files may include which headers. Read by
# cmake/layering-check.cmake, which the developer build and the `layering` test run.
#
# testreport_layer(<part> FOLDERS <folder>... [HEADERS <path>...] [USES <part>...])
#   FOLDERS  the folders (relative to the source tree) that hold the part's files; a file
#            may always include any file of its own part.
#   HEADERS  the part's headers that other parts may include: files, or folders of them.
#            Without HEADERS every header of the part is open to the parts that use it.
#   USES     the parts whose HEADERS the part's files may include. Nothing else of ours:
#            no other part, no file outside every part (the tests, say).
#
# An include is followed as the compiler follows it: "quoted" names next to the including
# file first, then in the include roots below; <angled> names in the roots only. A name
# found in none of them (the standard library, GoogleTest) is not ours and not checked.
testreport_layering_roots(src include src/baseutil/include integrations/gtest/include)

testreport_layer(public
    FOLDERS include
    USES baseutil)
testreport_layer(platform
    FOLDERS src/platform
    HEADERS src/platform/platform.h src/platform/CLocaleNames.h)
testreport_layer(baseutil
    FOLDERS src/baseutil
    HEADERS src/baseutil/include
    USES platform)
testreport_layer(core
    FOLDERS src/testlog src/suitelog
    # The core's narrow internal headers: what the parts around it read beyond the public API.
    HEADERS
        src/suitelog/DurableFile.h # files written to survive a power cut
        src/suitelog/FragmentCopy.h # the fragment reader
        src/suitelog/RunLayout.h # the run's names on disk
        src/suitelog/SuiteObserver.h # the suite's events, for the run journal
        src/suitelog/Switches.h # the environment switches, read one way
        src/testlog/FragmentHead.h
        src/testlog/MessageLine.h # the message line's grammar, for its readers
        src/testlog/Verdict.h # a record's verdict, for every writer
    USES public baseutil platform)
testreport_layer(junit
    FOLDERS src/junit
    USES public baseutil platform core)
testreport_layer(recovery
    FOLDERS src/recovery
    USES public baseutil platform core)
testreport_layer(capi
    FOLDERS src/capi
    USES public baseutil platform)
testreport_layer(recover-tool
    FOLDERS tools/testreport-recover
    USES public)
testreport_layer(gtest
    FOLDERS integrations/gtest
    USES public)
