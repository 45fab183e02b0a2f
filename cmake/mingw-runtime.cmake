# Installs the MinGW-w64 runtime DLLs (libstdc++, libgcc_s, winpthread) beside
# testreport.dll, so that an application built with the same toolchain runs from the
# installed bin folder and shares one C++ runtime with the library.
if(NOT (WIN32 AND MINGW))
    return()
endif()

set(_testreport_runtime_dlls "")
get_filename_component(_testreport_compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    # Cross compilers know their DLLs by -print-file-name; a native MinGW keeps them in its
    # own bin folder.
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${_dll}
        OUTPUT_VARIABLE _file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT (IS_ABSOLUTE "${_file}" AND EXISTS "${_file}"))
        find_file(_file NAMES ${_dll}
            HINTS ${TESTREPORT_MINGW_RUNTIME_DIRS} "${_testreport_compiler_dir}"
            NO_DEFAULT_PATH NO_CACHE)
    endif()
    if(_file AND EXISTS "${_file}")
        get_filename_component(_file "${_file}" ABSOLUTE)
        list(APPEND _testreport_runtime_dlls "${_file}")
    else()
        message(WARNING "MinGW runtime DLL ${_dll} not found; it is not installed")
    endif()
    unset(_file)
endforeach()

install(FILES ${_testreport_runtime_dlls} DESTINATION "${CMAKE_INSTALL_BINDIR}")
