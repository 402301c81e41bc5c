# SPDX-License-Identifier: MIT
# Installing on Debian and its relatives, and the .deb that cpack makes.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS pelk-viewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Debian's hardening for executables: checked libc calls where the size is
    # known (it needs the optimiser), a stack protector, and the whole GOT
    # read-only from start-up.
    foreach(target pelk pelk-viewer)
        target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
        target_compile_options(${target} PRIVATE -fstack-protector-strong)
    endforeach()
    target_link_options(pelk-viewer PRIVATE -Wl,-z,relro -Wl,-z,now)
    # A stripped install (cpack, cmake --install --strip) also drops the
    # toolchain's notes, as Debian's own packages do.
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:pelk-viewer>\"
                RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR \"strip failed: \${status}\")
            endif()
        endif()")
endif()

# Debian ships manual pages and changelogs compressed; -n keeps the archive
# reproducible. The page names this build's version.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
pelk_manual_page(${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.1)
set(manpage ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.1.gz)
add_custom_command(OUTPUT ${manpage}
    COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.1 > ${manpage}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.1
    COMMENT "Compressing the manual page")
add_custom_target(manpage ALL DEPENDS ${manpage})
install(FILES ${manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# README with the pages of docs/ that it links, beside it as its links name them.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB pelk_doc_pages CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md)
install(FILES ${pelk_doc_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The menu entry, its icons and the software centre's description.
install(FILES data/pelk-viewer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128 256)
    install(FILES data/icons/${size}x${size}/pelk-viewer.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The software centre's description (AppStream). Its id is the project's
# domain reversed, then "viewer": with the default pelk-viewer.org,
# org.pelk_viewer.viewer. A homepage and a screenshot (docs/screenshot.png
# where it is published) only where their addresses are given: no
# placeholder goes into the package. Its releases are CHANGELOG.md's.
set(PELK_APPSTREAM_DOMAIN "pelk-viewer.org" CACHE STRING
    "Domain whose reverse begins the AppStream id (\"example.org\": org.example.viewer)")
set(PELK_HOMEPAGE_URL "" CACHE STRING "Web address of the project's home page, for the AppStream data")
set(PELK_SCREENSHOT_URL "" CACHE STRING "Web address of docs/screenshot.png, for the AppStream data")
# A build folder configured before kept the placeholder that was once the default.
if(PELK_SCREENSHOT_URL STREQUAL "https://pelk-viewer.localhost/screenshot.png")
    set_property(CACHE PELK_SCREENSHOT_URL PROPERTY VALUE "")
endif()
if(NOT PELK_APPSTREAM_DOMAIN MATCHES "^[a-z][a-z0-9-]*(\\.[a-z][a-z0-9-]*)+$")
    message(FATAL_ERROR "PELK_APPSTREAM_DOMAIN must be a domain of lower-case labels, "
        "each beginning with a letter: ${PELK_APPSTREAM_DOMAIN}")
endif()
string(REPLACE "." ";" labels ${PELK_APPSTREAM_DOMAIN})
list(REVERSE labels)
string(REPLACE ";" "." appstream_id "${labels}")
string(REPLACE "-" "_" appstream_id "${appstream_id}.viewer")
foreach(url PELK_HOMEPAGE_URL PELK_SCREENSHOT_URL)
    if(NOT ${url} STREQUAL "" AND NOT ${url} MATCHES "^https?://[^ <>\"&]+$")
        message(FATAL_ERROR "${url} must be a web address, https://... with no blank, "
            "quote, <, > or &: ${${url}}")
    endif()
endforeach()
set(appstream_homepage "")
if(PELK_HOMEPAGE_URL)
    set(appstream_homepage "\n  <url type=\"homepage\">${PELK_HOMEPAGE_URL}</url>")
endif()
set(appstream_screenshots "")
if(PELK_SCREENSHOT_URL)
    set(appstream_screenshots "
  <screenshots>
    <screenshot type=\"default\">
      <caption>The two copies of the model on the white background</caption>
      <image>${PELK_SCREENSHOT_URL}</image>
    </screenshot>
  </screenshots>")
endif()
include(cmake/Changelog.cmake)
pelk_read_changelog(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md release)
set(appstream_releases "")
math(EXPR last "${release_count} - 1")
foreach(i RANGE 0 ${last})
    string(APPEND appstream_releases
        "\n    <release version=\"${release_${i}_version}\" date=\"${release_${i}_date}\"/>")
endforeach()
configure_file(data/pelk-viewer.metainfo.xml.in pelk-viewer.metainfo.xml @ONLY)
# Named after the component's id, as AppStream looks it up.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME ${appstream_id}.metainfo.xml)

# The package's maintainer signs its changelog too. Written to a file that
# changes only with the value, so the changelog is made again when it does.
set(PELK_PACKAGE_CONTACT "pelk-viewer developers <pelk-viewer@localhost>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"; give a real one before publishing")
if(PELK_PACKAGE_CONTACT MATCHES "@localhost>$")
    message(STATUS "PELK_PACKAGE_CONTACT is the placeholder ${PELK_PACKAGE_CONTACT}: "
        "give a real address before the package is published")
endif()
set(package_contact_file ${CMAKE_CURRENT_BINARY_DIR}/package-contact.txt)
file(GENERATE OUTPUT ${package_contact_file} CONTENT "${PELK_PACKAGE_CONTACT}")
set(debian_revision 1)

# CHANGELOG.md's newest release is this one; the Debian changelog is made from it.
pelk_release_epoch(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md release_epoch)

set(docs ${CMAKE_CURRENT_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${docs}/copyright
    COMMAND ${CMAKE_COMMAND} -DLICENSE=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
        -DOUTPUT=${docs}/copyright -DPACKAGE=${PROJECT_NAME}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-copyright.cmake
    DEPENDS LICENSE cmake/debian-copyright.cmake
    COMMENT "Writing the copyright file from LICENSE"
    VERBATIM)
add_custom_command(OUTPUT ${docs}/changelog.Debian.gz ${docs}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md
        -DOUTPUT=${docs}/changelog.Debian -DPACKAGE=${PROJECT_NAME} -DREVISION=${debian_revision}
        -DMAINTAINER_FILE=${package_contact_file} -DVERSION_FILE=${pelk_version_file}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-changelog.cmake
    COMMAND ${GZIP_EXECUTABLE} -9nf ${docs}/changelog.Debian
    COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md > ${docs}/changelog.gz
    DEPENDS CHANGELOG.md cmake/Changelog.cmake cmake/debian-changelog.cmake ${package_contact_file}
        ${pelk_version_file}
    COMMENT "Writing the Debian changelog from CHANGELOG.md")
add_custom_target(package_docs ALL
    DEPENDS ${docs}/copyright ${docs}/changelog.Debian.gz ${docs}/changelog.gz)
install(FILES ${docs}/copyright ${docs}/changelog.Debian.gz ${docs}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Its one override is for a changelog of one entry (the first release's):
# once there are more (a later release, a build between releases), lintian
# has nothing to override and the file is left out.
if(release_count EQUAL 1 AND NOT pelk_commit)
    install(FILES packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME})
endif()

# cpack -G DEB: a Debian package whose Depends dpkg-shlibdeps computes
# from the libraries the viewer links.
set(CPACK_PACKAGE_NAME pelk-viewer)
set(CPACK_PACKAGE_VENDOR "pelk-viewer developers")
set(CPACK_PACKAGE_CONTACT "${PELK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive OpenGL viewer of a turning hand-modelled mesh")
set(CPACK_PACKAGE_DESCRIPTION "pelk-viewer opens one window and shows a fixed, hand-modelled mesh twice,
side by side, turning without end. Keys recolour the background, switch
shading, key auto-repeat and full screen; key and mouse events are
reported on standard output. Built on freeglut with fixed-function OpenGL.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${debian_revision})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
    # cpack names a package for the machine it runs on (dpkg --print-architecture),
    # so an arm64 binary built here would be labelled amd64: a cross-build's
    # package is for its target, by Debian's name for it.
    find_program(DPKG_ARCHITECTURE_EXECUTABLE dpkg-architecture REQUIRED)
    execute_process(
        COMMAND ${DPKG_ARCHITECTURE_EXECUTABLE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        message(FATAL_ERROR "dpkg-architecture knows no Debian architecture for "
            "${CMAKE_LIBRARY_ARCHITECTURE}: ${status}")
    endif()
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# Read by cpack itself: the times in the archives, and the modes of the
# .deb's members.
configure_file(cmake/CPackProjectConfig.cmake.in CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb-member-modes.cmake)
