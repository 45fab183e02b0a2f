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

configure_file("${PROJECT_SOURCE_DIR}/cmake/testreport.pc.in"
    "${PROJECT_BINARY_DIR}/testreport.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/testreport.pc"
    DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# Windows builds with MinGW-w64 ship its runtime DLLs beside the library.
if(WIN32 AND MINGW)
    include("${CMAKE_CURRENT_LIST_DIR}/mingw-runtime.cmake")
endif()
