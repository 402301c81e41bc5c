# SPDX-License-Identifier: MIT
# Installing on Windows: the release zip that cpack makes, the .exe beside
# its own README, the manual as plain text for a system without man, and the
# licence, all with Windows line ends. Built again from the same commit,
# anywhere, later, the zip is the same byte for byte.
install(TARGETS pelk-viewer RUNTIME DESTINATION .)

set(docs ${CMAKE_CURRENT_BINARY_DIR}/zip-docs)
configure_file(data/windows/README.txt ${docs}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# The manual page's Windows text: the register "windows" leaves out what only
# X11 has (its options, DISPLAY) and puts in what Windows changes. The page
# names this build's version.
find_program(GROFF_EXECUTABLE groff REQUIRED)
pelk_manual_page(${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.1)
set(manual ${docs}/pelk-viewer.txt)
add_custom_command(OUTPUT ${manual}
    COMMAND ${GROFF_EXECUTABLE} -rwindows=1 -t -man -Tascii -P-cbou
        ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.1 > ${manual}.lf
    COMMAND ${CMAKE_COMMAND} -DINPUT=${manual}.lf -DOUTPUT=${manual}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.1 cmake/crlf.cmake
    COMMENT "Writing the manual as text for Windows")
add_custom_target(manual ALL DEPENDS ${manual})
install(FILES ${docs}/README.txt ${manual} ${docs}/LICENSE.txt DESTINATION .)

set(CPACK_PACKAGE_NAME pelk-viewer)
set(CPACK_PACKAGE_VENDOR "pelk-viewer developers")
set(CPACK_PACKAGE_FILE_NAME pelk-viewer-${pelk_version}-win64)
set(CPACK_STRIP_FILES ON)
# CPack's own ZIP generator writes the packer's user and local time into
# the zip: it is packed by cmake/windows-zip.cmake instead.
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-zip.cmake)
# The folder in the zip gets the same mode under any umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Read by cpack itself: the times in the zip are the commit's (a release's: its day).
include(cmake/Changelog.cmake)
pelk_release_epoch(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md release_epoch)
configure_file(cmake/CPackProjectConfig.cmake.in CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)
