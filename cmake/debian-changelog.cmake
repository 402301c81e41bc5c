# SPDX-License-Identifier: MIT
# Writes the Debian changelog of the package from CHANGELOG.md: one entry per
# release, with the Debian revision, signed by the package's maintainer and
# dated on the release's day. A build between releases opens with an entry
# of its own version, with what CHANGELOG.md has gathered under
# "## Unreleased", dated at its commit.
# cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=FILE -DPACKAGE=NAME -DREVISION=N
#       -DMAINTAINER_FILE=FILE -DVERSION_FILE=FILE -P debian-changelog.cmake
# where MAINTAINER_FILE holds the maintainer as "Name <address>", and
# VERSION_FILE is the build's version.cmake (made by CMakeLists.txt).
cmake_policy(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
include(${VERSION_FILE})

file(READ "${MAINTAINER_FILE}" MAINTAINER)
string(STRIP "${MAINTAINER}" MAINTAINER)
if(NOT MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "the package's maintainer must read \"Name <address>\": ${MAINTAINER}")
endif()

# append_items(LIST): the item lines of an entry, as Debian writes them.
function(append_items list)
    foreach(line IN LISTS ${list})
        if(line MATCHES "^- ")
            string(REGEX REPLACE "^- " "  * " line "${line}")
        else()
            string(REGEX REPLACE "^  " "    " line "${line}")
        endif()
        string(LENGTH "${line}" length)
        if(length GREATER 80)
            message(FATAL_ERROR "${CHANGELOG}: Debian changelog lines stay within 80 columns: ${line}")
        endif()
        string(APPEND text "${line}\n")
    endforeach()
    set(text "${text}" PARENT_SCOPE)
endfunction()

# append_entry(VERSION LINES EPOCH): an entry of the changelog, dated at EPOCH.
function(append_entry version lines epoch)
    string(APPEND text "${PACKAGE} (${version}-${REVISION}) unstable; urgency=medium\n\n")
    append_items(${lines})
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    string(APPEND text "\n -- ${MAINTAINER}  ${date}\n")
    set(text "${text}" PARENT_SCOPE)
endfunction()

pelk_read_changelog("${CHANGELOG}" release)
set(text "")
if(pelk_commit)
    string(SUBSTRING ${pelk_commit} 0 12 commit)
    set(between "- A build between releases, from git commit ${commit}.")
    if(NOT release_unreleased_lines STREQUAL "")
        list(APPEND between "${release_unreleased_lines}")  # quoted: its items' "\;" stay
    endif()
    append_entry(${pelk_version} between ${pelk_commit_epoch})
    string(APPEND text "\n")
endif()
math(EXPR last "${release_count} - 1")
foreach(i RANGE 0 ${last})
    append_entry(${release_${i}_version} release_${i}_lines ${release_${i}_epoch})
    if(i LESS last)
        string(APPEND text "\n")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${text}")
