# SPDX-License-Identifier: MIT
# Writes the package's copyright file in Debian's machine-readable format
# from LICENSE, so the two cannot drift apart.
# cmake -DLICENSE=LICENSE -DOUTPUT=FILE -DPACKAGE=NAME -P debian-copyright.cmake
cmake_policy(VERSION 3.16)
file(STRINGS "${LICENSE}" lines)
list(POP_FRONT lines title)
if(NOT title STREQUAL "MIT License")
    message(FATAL_ERROR "${LICENSE} is not the MIT licence: ${title}")
endif()

set(copyright "")
set(body "")
foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
        set(copyright "${CMAKE_MATCH_1}")
    elseif(copyright STREQUAL "")
        continue()
    elseif(line STREQUAL "")
        if(NOT body STREQUAL "")
            string(APPEND body " .\n")
        endif()
    else()
        string(APPEND body " ${line}\n")
    endif()
endforeach()
if(copyright STREQUAL "" OR body STREQUAL "")
    message(FATAL_ERROR "${LICENSE} lacks its copyright line or the licence text")
endif()

# Debian's name for the MIT licence text is Expat: "MIT" names several texts.
file(WRITE "${OUTPUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PACKAGE}

Files: *
Copyright: ${copyright}
License: Expat
Comment: SPDX-License-Identifier: MIT

License: Expat
${body}")
