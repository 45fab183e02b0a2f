# The properties that every shared library of the project shares.
#
# testreport_shared_library(target) gives `target` the alias TestReport::<target> (also its
# export name), the C++17 requirement on its users, the project's VERSION and SOVERSION,
# the plain Windows names (testreport.dll, testreport.lib: no "lib" prefix), an install
# RPATH that finds the sibling libraries in the same folder, and the project's warnings.
function(testreport_shared_library target)
    add_library(TestReport::${target} ALIAS ${target})
    # The public headers need C++17: CMake raises a consumer's standard to it.
    target_compile_features(${target} PUBLIC cxx_std_17)
    set_target_properties(${target} PROPERTIES
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        EXPORT_NAME ${target})
    if(WIN32)
        set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    else()
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
    testreport_set_warnings(${target})
endfunction()
