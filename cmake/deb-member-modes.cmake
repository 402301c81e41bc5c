# SPDX-License-Identifier: MIT
# Run by cpack once it has made the .deb. CPack gives the three members of
# the package's ar archive the modes that the umask left on its temporary
# files; here they get 0644, as dpkg-deb gives them, so that the package is
# the same byte for byte under any umask. An ar member header is 60 bytes of
# text, its mode 8 bytes at offset 40 and its size 10 bytes at offset 48.
cmake_policy(VERSION 3.16)
find_program(DD_EXECUTABLE dd REQUIRED)
find_program(PRINTF_EXECUTABLE printf REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    file(READ "${deb}" magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
        message(FATAL_ERROR "${deb} is not an ar archive")
    endif()
    file(SIZE "${deb}" size)
    set(offset 8)
    while(offset LESS size)
        file(READ "${deb}" header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 58 2 end)
        string(SUBSTRING "${header}" 48 10 length)
        string(STRIP "${length}" length)
        if(NOT end STREQUAL "`\n" OR NOT length MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${deb}: no ar member header at byte ${offset}")
        endif()
        math(EXPR mode_offset "${offset} + 40")
        execute_process(COMMAND ${PRINTF_EXECUTABLE} "100644  "
            COMMAND ${DD_EXECUTABLE} of=${deb} bs=1 seek=${mode_offset} conv=notrunc status=none
            RESULTS_VARIABLE status)
        if(NOT status STREQUAL "0;0")
            message(FATAL_ERROR "could not set the mode of a member of ${deb}: ${status}")
        endif()
        math(EXPR offset "${offset} + 60 + ${length} + ${length} % 2")
    endwhile()
endforeach()
