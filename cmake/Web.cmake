# SPDX-License-Identifier: MIT
# The viewer as a web page (emcmake): pelk-viewer.html with its .js and
# .wasm, and pelk-viewer-standalone.html, one file that also works from
# file://. The toolkit and GL calls that emscripten's libraries get wrong
# are put right by the libraries in web/.
set(CMAKE_EXECUTABLE_SUFFIX .html)

set(pelk_web_libraries ${PROJECT_SOURCE_DIR}/web/library_gl_fixes.js
                       ${PROJECT_SOURCE_DIR}/web/library_glut_x11.js)
set(pelk_web_shell ${PROJECT_SOURCE_DIR}/web/shell.html)
set(pelk_web_link_options
    -sLEGACY_GL_EMULATION=1
    # exit() ends the program, its exit handlers run, and the page is told.
    -sEXIT_RUNTIME=1
    -sENVIRONMENT=web
    -sMINIFY_HTML=0
    "SHELL:--shell-file ${pelk_web_shell}")
# SHELL: keeps each option with its value (CMake merges repeated options).
foreach(library IN LISTS pelk_web_libraries)
    list(APPEND pelk_web_link_options "SHELL:--js-library ${library}")
endforeach()

# Debian's emcc runs its JavaScript optimizer with node, which finds the
# parser it needs (acorn) only among Debian's node modules.
if(EXISTS /usr/share/nodejs/acorn)
    set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
endif()

target_link_options(pelk-viewer PRIVATE ${pelk_web_link_options})
set_property(TARGET pelk-viewer APPEND PROPERTY LINK_DEPENDS ${pelk_web_libraries} ${pelk_web_shell})

add_executable(pelk-viewer-standalone src/main.cpp)
target_link_libraries(pelk-viewer-standalone PRIVATE pelk pelk_warnings)
target_link_options(pelk-viewer-standalone PRIVATE ${pelk_web_link_options} -sSINGLE_FILE=1)
set_property(TARGET pelk-viewer-standalone APPEND PROPERTY
    LINK_DEPENDS ${pelk_web_libraries} ${pelk_web_shell})

# The release zip: the page and its files, and the single-file page.
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.html
    ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.js
    ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer.wasm
    ${CMAKE_CURRENT_BINARY_DIR}/pelk-viewer-standalone.html
    LICENSE
    DESTINATION .)
set(CPACK_PACKAGE_NAME pelk-viewer)
set(CPACK_PACKAGE_VENDOR "pelk-viewer developers")
set(CPACK_PACKAGE_FILE_NAME pelk-viewer-${PROJECT_VERSION}-web)
set(CPACK_GENERATOR ZIP)
