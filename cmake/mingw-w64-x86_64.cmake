# Cross-compiling for Windows x64 with MinGW-w64 from Linux.
#
# The -posix compilers use the posix thread model; the plain x86_64-w64-mingw32-g++ of
# Debian uses the win32 model, which has no std::mutex. The MinGW runtime is linked
# dynamically so that the library and the application share one C++ runtime (one set of
# error categories, one heap). Programs run under Wine through wine-run.sh, which also
# finds the runtime DLLs, so ctest runs the Windows tests unchanged.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TESTREPORT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESTREPORT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESTREPORT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESTREPORT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TESTREPORT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The folders holding libstdc++-6.dll, libgcc_s_seh-1.dll and libwinpthread-1.dll.
if(NOT TESTREPORT_MINGW_RUNTIME_DIRS)
    set(_testreport_runtime_dirs "")
    foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
            OUTPUT_VARIABLE _file OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE _result)
        if(_result EQUAL 0 AND IS_ABSOLUTE "${_file}" AND EXISTS "${_file}")
            get_filename_component(_dir "${_file}" DIRECTORY)
            get_filename_component(_dir "${_dir}" REALPATH)
            list(APPEND _testreport_runtime_dirs "${_dir}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES _testreport_runtime_dirs)
    set(TESTREPORT_MINGW_RUNTIME_DIRS "${_testreport_runtime_dirs}" CACHE STRING
        "Folders of the MinGW-w64 runtime DLLs")
endif()

# Programs run from the build (ctest, the samples) keep Wine's prefix and home in the build.
set(_testreport_emulator "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" "--wine-root=${CMAKE_BINARY_DIR}/wine")
foreach(_dir IN LISTS TESTREPORT_MINGW_RUNTIME_DIRS)
    list(APPEND _testreport_emulator "--dll-dir=${_dir}")
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR "${_testreport_emulator}")
