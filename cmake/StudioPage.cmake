# The page of `welltest studio` (studio/): its npm packages installed from
# package-lock.json and bundled by esbuild into one file,
# ${CMAKE_BINARY_DIR}/studio-web/index.html, which the program finds next to
# itself (and, installed, in share/welltest/studio). Only with
# WELLTEST_BUILD_STUDIO=ON: the rest of the program builds without node.
# npm must reach its registry at build time; when it cannot, the build
# fails and says so (the page is never left out silently).
option(WELLTEST_BUILD_STUDIO "Build the page of welltest studio (needs node and npm, and the npm registry at build time)" OFF)
if(NOT WELLTEST_BUILD_STUDIO OR NOT WELLTEST_BUILD_APP)
  return()
endif()

find_program(WELLTEST_NODE node)
find_program(WELLTEST_NPM npm)
if(NOT WELLTEST_NODE OR NOT WELLTEST_NPM)
  message(FATAL_ERROR "WELLTEST_BUILD_STUDIO=ON needs node and npm (Debian: apt-get install nodejs npm; "
                      "scripts/install-deps.sh installs them); configure with -DWELLTEST_BUILD_STUDIO=OFF to build without the page")
endif()

set(STUDIO_SOURCE ${CMAKE_SOURCE_DIR}/studio)
set(STUDIO_WORK ${CMAKE_BINARY_DIR}/studio-npm)
set(STUDIO_PAGE ${CMAKE_BINARY_DIR}/studio-web/index.html)
file(GLOB STUDIO_PAGE_SOURCES CONFIGURE_DEPENDS ${STUDIO_SOURCE}/src/*)

# The packages, exactly as the lock file pins them, installed in the build
# folder (the source tree stays as it is).
add_custom_command(
  OUTPUT ${STUDIO_WORK}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STUDIO_WORK}
  COMMAND ${CMAKE_COMMAND} -E copy ${STUDIO_SOURCE}/package.json ${STUDIO_SOURCE}/package-lock.json ${STUDIO_WORK}/
  COMMAND sh -c "cd '${STUDIO_WORK}' && '${WELLTEST_NPM}' ci --no-audit --no-fund --loglevel=error || { echo 'welltest studio: npm ci failed (is the npm registry reachable from this build?); the page cannot be built. Configure with -DWELLTEST_BUILD_STUDIO=OFF to build the program without it.' >&2; exit 1; }"
  DEPENDS ${STUDIO_SOURCE}/package.json ${STUDIO_SOURCE}/package-lock.json
  COMMENT "studio: npm ci (the page's packages, pinned by studio/package-lock.json)"
  VERBATIM)
add_custom_command(
  OUTPUT ${STUDIO_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${STUDIO_SOURCE}/src ${STUDIO_WORK}/src
  COMMAND ${CMAKE_COMMAND} -E copy ${STUDIO_SOURCE}/build.mjs ${STUDIO_WORK}/
  COMMAND ${WELLTEST_NODE} ${STUDIO_WORK}/build.mjs ${CMAKE_BINARY_DIR}/studio-web
  DEPENDS ${STUDIO_WORK}/node_modules/.package-lock.json ${STUDIO_SOURCE}/build.mjs ${STUDIO_PAGE_SOURCES}
  COMMENT "studio: the page bundled into studio-web/index.html"
  VERBATIM)
add_custom_target(welltest_studio_page ALL DEPENDS ${STUDIO_PAGE})
if(TARGET welltest_cli)
  add_dependencies(welltest_cli welltest_studio_page)
endif()
include(GNUInstallDirs)
install(FILES ${STUDIO_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/welltest/studio COMPONENT runtime)
