# SPDX-License-Identifier: MIT
# Installing on Windows: the release zip that cpack makes, the .exe beside
# the README and the manual as plain text, for a system without man.
install(TARGETS pelk-viewer RUNTIME DESTINATION .)
find_program(GROFF_EXECUTABLE groff REQUIRED)
set(manual ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.txt)
add_custom_command(OUTPUT ${manual}
    COMMAND ${GROFF_EXECUTABLE} -t -man -Tascii -P-cbou
        ${CMAKE_CURRENT_SOURCE_DIR}/docs/pelk-viewer.1 > ${manual}
    DEPENDS docs/pelk-viewer.1
    COMMENT "Writing the manual as text")
add_custom_target(manual ALL DEPENDS ${manual})
install(FILES README.md ${manual} DESTINATION .)

set(CPACK_PACKAGE_NAME pelk-viewer)
set(CPACK_PACKAGE_VENDOR "pelk-viewer developers")
set(CPACK_PACKAGE_FILE_NAME pelk-viewer-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
