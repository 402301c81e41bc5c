# SPDX-License-Identifier: MIT
# Writes the Debian changelog of the package from CHANGELOG.md: one entry per
# release, with the Debian revision, signed by the package's maintainer and
# dated on the release's day.
# cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=FILE -DPACKAGE=NAME -DREVISION=N
#       -DMAINTAINER_FILE=FILE -P debian-changelog.cmake
# where FILE holds the maintainer as "Name <address>".
cmake_policy(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)

file(READ "${MAINTAINER_FILE}" MAINTAINER)
string(STRIP "${MAINTAINER}" MAINTAINER)
if(NOT MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "the package's maintainer must read \"Name <address>\": ${MAINTAINER}")
endif()

pelk_read_changelog("${CHANGELOG}" release)
set(weekdays Thu Fri Sat Sun Mon Tue Wed)  # 1970-01-01 was a Thursday
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(text "")
math(EXPR last "${release_count} - 1")
foreach(i RANGE 0 ${last})
    pelk_days_from_civil(${release_${i}_year} ${release_${i}_month} ${release_${i}_day} days)
    math(EXPR weekday "${days} % 7")
    list(GET weekdays ${weekday} weekday)
    math(EXPR month "${release_${i}_month} - 1")
    list(GET months ${month} month)
    if(release_${i}_day LESS 10)
        set(day 0${release_${i}_day})
    else()
        set(day ${release_${i}_day})
    endif()

    string(APPEND text "${PACKAGE} (${release_${i}_version}-${REVISION}) unstable; urgency=medium\n\n")
    foreach(line IN LISTS release_${i}_lines)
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
    string(APPEND text "\n -- ${MAINTAINER}  ${weekday}, ${day} ${month} ${release_${i}_year} 00:00:00 +0000\n")
    if(i LESS last)
        string(APPEND text "\n")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${text}")
