# Installs the libraries, the public headers, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

set(TESTREPORT_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/TestReport")

install(TARGETS testreport baseutil
    EXPORT TestReportTargets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")

install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/testreport"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/src/baseutil/include/baseutil"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# The C# binding, where the build made its assembly: <libdir>/testreport/dotnet holds
# TestReport.dll, its Mono config TestReport.dll.config and links to the native libraries
# by their sonames (../../libtestreport.so.1, ../../libbaseutil.so.1), which Mono and .NET
# find beside the assembly. An application copies the folder's files beside itself.
if(TARGET testreport_dotnet)
    set(_testreport_dotnet_dir "${CMAKE_INSTALL_LIBDIR}/testreport/dotnet")
    get_target_property(_testreport_assembly testreport_dotnet TESTREPORT_ASSEMBLY)
    get_target_property(_testreport_assembly_config testreport_dotnet TESTREPORT_ASSEMBLY_CONFIG)
    install(FILES "${_testreport_assembly}" "${_testreport_assembly_config}"
        DESTINATION "${_testreport_dotnet_dir}")
    if(IS_ABSOLUTE "${_testreport_dotnet_dir}")
        set(_testreport_dotnet_path "\$ENV{DESTDIR}${_testreport_dotnet_dir}")
    else()
        set(_testreport_dotnet_path "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_testreport_dotnet_dir}")
    endif()
    install(CODE "
        foreach(_soname $<TARGET_SONAME_FILE_NAME:testreport> $<TARGET_SONAME_FILE_NAME:baseutil>)
            set(_link \"${_testreport_dotnet_path}/\${_soname}\")
            message(STATUS \"Installing: \${_link}\")
            file(CREATE_LINK \"../../\${_soname}\" \"\${_link}\" SYMBOLIC)
            list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")
        endforeach()")
endif()

install(EXPORT TestReportTargets
    NAMESPACE TestReport::
    DESTINATION "${TESTREPORT_CMAKE_DIR}")

configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/TestReportConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/TestReportConfig.cmake"
    INSTALL_DESTINATION "${TESTREPORT_CMAKE_DIR}")
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/TestReportConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/TestReportConfig.cmake"
    "${PROJECT_BINARY_DIR}/TestReportConfigVersion.cmake"
    DESTINATION "${TESTREPORT_CMAKE_DIR}")

# testreport.pc names its folders relative to ${pcfiledir} (lib/pkgconfig, say), so that
# pkg-config finds the headers and libraries wherever the tree was installed.
set(_testreport_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(TESTREPORT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH _testreport_up "/prefix/${_testreport_pc_dir}" "/prefix")
    string(REGEX REPLACE "/$" "" _testreport_up "${_testreport_up}")
    set(TESTREPORT_PC_PREFIX "\${pcfiledir}/${_testreport_up}")
endif()
foreach(_kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${_kind}}")
        set(TESTREPORT_PC_${_kind} "${CMAKE_INSTALL_${_kind}}")
    else()
        set(TESTREPORT_PC_${_kind} "\${prefix}/${CMAKE_INSTALL_${_kind}}")
    endif()
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/cmake/testreport.pc.in"
    "${PROJECT_BINARY_DIR}/testreport.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/testreport.pc"
    DESTINATION "${_testreport_pc_dir}")

# Windows builds with MinGW-w64 ship its runtime DLLs beside the library.
if(WIN32 AND MINGW)
    include("${CMAKE_CURRENT_LIST_DIR}/mingw-runtime.cmake")
endif()
