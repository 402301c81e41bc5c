# SPDX-License-Identifier: MIT
# Reading CHANGELOG.md: each release is a heading "## VERSION (YYYY-MM-DD)"
# followed by "- " items, whose continuation lines are indented by two blanks.
# Above them, "## Unreleased" may gather the items of the next release,
# which scripts/release dates and names.

# Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
# days_from_civil), as CMake's math() has no dates.
function(pelk_days_from_civil year month day out)
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR mp "${month} + 9")
    else()
        math(EXPR mp "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR yoe "${year} - ${era} * 400")
    math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
    math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
    math(EXPR days "${era} * 146097 + ${doe} - 719468")
    set(${out} ${days} PARENT_SCOPE)
endfunction()

# Sets OUT_count to the number of releases and, for each release I from 0
# (the newest), OUT_I_version, OUT_I_date (YYYY-MM-DD), OUT_I_epoch (its
# day's start, in seconds since 1970) and OUT_I_lines (its item lines,
# semicolons escaped as "\;"); and
# OUT_unreleased_lines, those of "## Unreleased" (none without it).
function(pelk_read_changelog file out)
    file(READ "${file}" text)
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(count 0)
    set(current -1)
    set(items_unreleased "")
    foreach(line IN LISTS lines)
        if(line STREQUAL "## Unreleased" AND count EQUAL 0 AND NOT current STREQUAL "unreleased")
            set(current unreleased)
        elseif(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
            set(current ${count})
            math(EXPR count "${count} + 1")
            set(${out}_${current}_version ${CMAKE_MATCH_1} PARENT_SCOPE)
            set(${out}_${current}_date ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4} PARENT_SCOPE)
            math(EXPR m "${CMAKE_MATCH_3} + 0")
            math(EXPR d "${CMAKE_MATCH_4} + 0")
            pelk_days_from_civil(${CMAKE_MATCH_2} ${m} ${d} days)
            math(EXPR epoch "${days} * 86400")
            set(${out}_${current}_epoch ${epoch} PARENT_SCOPE)
            set(items_${current} "")
        elseif(line MATCHES "^## ")
            message(FATAL_ERROR "${file}: a release heading must read \"## X.Y.Z (YYYY-MM-DD)\" "
                "(or \"## Unreleased\", above them all): ${line}")
        elseif(NOT current STREQUAL "-1" AND line MATCHES "^(- |  )")
            string(REPLACE ";" "\\;" line "${line}")
            list(APPEND items_${current} "${line}")
        elseif(NOT current STREQUAL "-1" AND NOT line STREQUAL "")
            message(FATAL_ERROR "${file}: only \"- \" items belong under a release: ${line}")
        endif()
    endforeach()
    if(count EQUAL 0)
        message(FATAL_ERROR "${file} names no release")
    endif()
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last})
        set(${out}_${i}_lines "${items_${i}}" PARENT_SCOPE)
    endforeach()
    set(${out}_unreleased_lines "${items_unreleased}" PARENT_SCOPE)
    set(${out}_count ${count} PARENT_SCOPE)
endfunction()

# Sets OUT to the time of the newest release's day (seconds since 1970),
# after checking that CHANGELOG.md's newest release is this project's
# version; a release's packages are dated at it.
function(pelk_release_epoch file out)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    pelk_read_changelog("${file}" release)
    if(NOT release_0_version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "CHANGELOG.md's newest release is ${release_0_version}, but this is "
            "${PROJECT_VERSION}: add this release at its top")
    endif()
    set(${out} ${release_0_epoch} PARENT_SCOPE)
endfunction()
