# SPDX-License-Identifier: MIT
# Run by cpack (its External generator) once the files are staged: packs
# them into the release zip with Info-ZIP's zip, so that the zip is the same
# byte for byte wherever and by whoever it is made. Every file is dated at
# SOURCE_DATE_EPOCH (set by CPackProjectConfig.cmake), read in UTC, and
# stored in a fixed order with no extra fields (no owner, no local time) and
# no folder entries, whose modes would follow the umask.
cmake_policy(VERSION 3.16)
find_program(ZIP_EXECUTABLE zip REQUIRED)
find_program(TOUCH_EXECUTABLE touch REQUIRED)
set(top ${CPACK_PACKAGE_FILE_NAME})
set(zip ${CPACK_PACKAGE_DIRECTORY}/${top}.zip)
file(REMOVE ${zip})
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${CPACK_TEMPORARY_DIRECTORY}
    ${CPACK_TEMPORARY_DIRECTORY}/*)
list(SORT files)
set(entries)
foreach(file IN LISTS files)
    list(APPEND entries ${top}/${file})
endforeach()
file(MAKE_DIRECTORY ${CPACK_PACKAGE_DIRECTORY}/zip-stage)
file(REMOVE_RECURSE ${CPACK_PACKAGE_DIRECTORY}/zip-stage/${top})
file(COPY ${CPACK_TEMPORARY_DIRECTORY}/ DESTINATION ${CPACK_PACKAGE_DIRECTORY}/zip-stage/${top})
execute_process(COMMAND ${TOUCH_EXECUTABLE} -h -d @$ENV{SOURCE_DATE_EPOCH} ${entries}
    WORKING_DIRECTORY ${CPACK_PACKAGE_DIRECTORY}/zip-stage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "touch failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
        ${ZIP_EXECUTABLE} -q -X -D -9 ${zip} ${entries}
    WORKING_DIRECTORY ${CPACK_PACKAGE_DIRECTORY}/zip-stage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "zip failed: ${status}")
endif()
file(REMOVE_RECURSE ${CPACK_PACKAGE_DIRECTORY}/zip-stage)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${zip})
