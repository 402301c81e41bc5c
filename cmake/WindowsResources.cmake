# SPDX-License-Identifier: MIT
# pelk-viewer.exe's resources (data/windows/pelk-viewer.rc): the icon, the
# version information and the manifest. What the version information says
# comes from project(), the build's version (cmake/Version.cmake) and
# LICENSE, so that it is written down once. Its numbers are project()'s and
# a fourth that puts a build between releases after the last one.
enable_language(RC)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_name LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9-]+ (the )?" "" authors "${copyright}")
foreach(text licence_name copyright authors)
    if("${${text}}" STREQUAL "" OR "${${text}}" MATCHES "[\"\\\\]")
        message(FATAL_ERROR "LICENSE: no usable ${text} for the version information: '${${text}}'")
    endif()
endforeach()
set(resources_header ${CMAKE_CURRENT_BINARY_DIR}/resources/pelk_resources.h)
file(GENERATE OUTPUT ${resources_header} CONTENT "\
// Made by CMake from project(), the version and LICENSE, for data/windows/pelk-viewer.rc.
#define PELK_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}
#define PELK_VERSION_MINOR ${PROJECT_VERSION_MINOR}
#define PELK_VERSION_PATCH ${PROJECT_VERSION_PATCH}
#define PELK_VERSION_TWEAK ${pelk_version_tweak}
#define PELK_VERSION \"${pelk_version}\"
#define PELK_NAME \"${PROJECT_NAME}\"
#define PELK_FILE_NAME \"$<TARGET_FILE_NAME:pelk-viewer>\"
#define PELK_DESCRIPTION \"${PROJECT_DESCRIPTION}\"
#define PELK_AUTHORS \"${authors}\"
#define PELK_COPYRIGHT \"${copyright}; ${licence_name}\"
")

set(rc ${PROJECT_SOURCE_DIR}/data/windows/pelk-viewer.rc)
target_sources(pelk-viewer PRIVATE ${rc})
# The .rc names its files from data/; the header is the build's.
set_source_files_properties(${rc} PROPERTIES
    INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/data;${CMAKE_CURRENT_BINARY_DIR}/resources"
    OBJECT_DEPENDS "${resources_header};${PROJECT_SOURCE_DIR}/data/icons/pelk-viewer.ico;${PROJECT_SOURCE_DIR}/data/windows/pelk-viewer.exe.manifest")
# The PE header's image version too. CMake writes one after the link
# options, from the target's VERSION (0.0 without; with one, the installed
# .exe would be renamed pelk-viewer.exe-1.0): given among the libraries,
# which come after it, this one wins.
target_link_libraries(pelk-viewer PRIVATE
    -Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR})
# The .rc carries the manifest; Visual Studio's linker would add one of its own.
if(MSVC)
    target_link_options(pelk-viewer PRIVATE /MANIFEST:NO)
endif()
