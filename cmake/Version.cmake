# SPDX-License-Identifier: MIT
# The version this build gives its packages, from project()'s X.Y.Z (the one
# place it is written, which scripts/release bumps) and from git:
#   - a release, the commit tagged vX.Y.Z, and its source tarball (which a
#     MANIFEST marks, scripts/release), whatever git is around it (a
#     distribution's packaging repository), build X.Y.Z itself;
#   - any other commit builds X.Y.Z+gitYYYYMMDD.HHMMSS.HASH, from the
#     commit's time (UTC) and the start of its hash: after X.Y.Z and before
#     the next release in Debian's order (dpkg --compare-versions), and the
#     later of two commits the newer. The same commit always gives the same.
#   - elsewhere (a copy of the tree without git), X.Y.Z.
# Sets, in the caller's scope:
#   pelk_version        the version
#   pelk_version_tweak  the fourth number of the Windows version resource,
#                       whose four are 16-bit: 0 for X.Y.Z, and for a build
#                       between releases its commit's day since 1970 (fits
#                       until 2149), so that its numbers too sort after
#                       X.Y.Z.0 and before the next release's
#   pelk_commit         the commit's hash, empty for a release
#   pelk_commit_epoch   the commit's time for a build between releases, which
#                       its packages' files are dated at; empty for a
#                       release, whose files are dated on its day in
#                       CHANGELOG.md, in git as in its tarball
# The build is configured again when HEAD, its branch or the tags change.
function(pelk_read_version source base)
    set(version ${base})
    set(tweak 0)
    set(commit "")
    set(epoch "")
    find_program(GIT_EXECUTABLE git)
    set(toplevel "")
    if(NOT EXISTS ${source}/MANIFEST AND GIT_EXECUTABLE)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source} rev-parse --show-toplevel
            OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    get_filename_component(real_source ${source} REALPATH)
    if(toplevel)
        get_filename_component(toplevel ${toplevel} REALPATH)
    endif()
    if(toplevel STREQUAL real_source)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${GIT_EXECUTABLE} -C ${source}
                log -1 --format=%H,%ct,%cd --date=format-local:%Y%m%d.%H%M%S
            OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source} tag --points-at HEAD --list v${base}
            OUTPUT_VARIABLE tag OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT status EQUAL 0 OR NOT head MATCHES "^([0-9a-f]+),([0-9]+),([0-9]+\\.[0-9]+)$")
            message(FATAL_ERROR "git cannot say which commit ${source} is: ${head}")
        endif()
        if(NOT tag STREQUAL "v${base}")
            set(commit ${CMAKE_MATCH_1})
            set(epoch ${CMAKE_MATCH_2})
            string(SUBSTRING ${commit} 0 7 hash)
            set(version "${base}+git${CMAKE_MATCH_3}.${hash}")
            math(EXPR tweak "${epoch} / 86400")
        endif()
        # What a commit, a checkout or a new tag changes.
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source} rev-parse --symbolic-full-name HEAD
            OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT branch)
            set(branch HEAD)
        endif()
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source} rev-parse
                --git-path HEAD --git-path logs/HEAD --git-path packed-refs --git-path refs/tags
                --git-path ${branch}
            OUTPUT_VARIABLE paths OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(REPLACE "\n" ";" paths "${paths}")
        foreach(path IN LISTS paths)
            get_filename_component(path ${path} ABSOLUTE BASE_DIR ${source})
            if(EXISTS ${path})
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
            endif()
        endforeach()
    endif()
    set(pelk_version ${version} PARENT_SCOPE)
    set(pelk_version_tweak ${tweak} PARENT_SCOPE)
    set(pelk_commit ${commit} PARENT_SCOPE)
    set(pelk_commit_epoch ${epoch} PARENT_SCOPE)
endfunction()

# pelk_manual_page(OUTPUT): docs/pelk-viewer.1 as the packages carry it, its
# .TH line naming this build's version (the tree's names the last release's,
# which scripts/release writes there).
function(pelk_manual_page output)
    set(page ${PROJECT_SOURCE_DIR}/docs/pelk-viewer.1)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
    file(READ ${page} text)
    set(th "(\n\\.TH [^\n]* \"pelk-viewer )[0-9][^\"\n]*(\"[^\n]*)")
    if(NOT text MATCHES "${th}")
        message(FATAL_ERROR "${page}: no .TH line naming \"pelk-viewer VERSION\"")
    endif()
    string(REGEX REPLACE "${th}" "\\1${pelk_version}\\2" text "${text}")
    # Copied only when it changes, so that what is made from it is not made again.
    file(WRITE ${output}.new "${text}")
    configure_file(${output}.new ${output} COPYONLY)
endfunction()
