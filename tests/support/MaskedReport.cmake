# include()d by cmake -P scripts: the text of a report with what only its run knows masked
# (its date stamp as "<date stamp>", the DATE and TIME rows' values as "<masked>"), so that
# the reports of two programs that record the same suite compare whole.
function(testreport_masked_report report out_var)
    string(REGEX MATCH "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\.html$"
        stamp "${report}")
    string(REGEX REPLACE "\\.html$" "" stamp "${stamp}")
    file(READ "${report}" text)
    string(REPLACE "${stamp}" "<date stamp>" text "${text}")
    foreach(row DATE TIME)
        string(REGEX REPLACE "\t<DIV><STRONG>${row}</STRONG>: [^\n]*\n"
            "\t<DIV><STRONG>${row}</STRONG>: <masked>\n" text "${text}")
    endforeach()
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
