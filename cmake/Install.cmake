# `cmake --install build` puts the program, the library and its headers
# under CMAKE_INSTALL_PREFIX (default /usr/local) and, when it is built, the
# Python module where the interpreter looks (component python).
include(GNUInstallDirs)

# Installed binaries find the library relative to themselves, so that the
# tree may be installed under any prefix, and Netgen in Debian's private
# folder.
function(welltest_install_rpath target from)
  if(IS_ABSOLUTE ${from})
    set(rpath ${CMAKE_INSTALL_FULL_LIBDIR})
  else()
    file(RELATIVE_PATH up /prefix/${from} /prefix/${CMAKE_INSTALL_LIBDIR})
    set(rpath "$ORIGIN/${up}")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath};${NETGEN_LIBRARY_DIR}")
endfunction()

install(TARGETS welltest LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
set_target_properties(welltest PROPERTIES INSTALL_RPATH "${NETGEN_LIBRARY_DIR}")
install(DIRECTORY include/welltest DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
if(TARGET welltest_cli)
  install(TARGETS welltest_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  welltest_install_rpath(welltest_cli ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET welltest_python)  # installed by python/CMakeLists.txt
  welltest_install_rpath(welltest_python ${WELLTEST_PYTHON_INSTALL_DIR}/welltest)
endif()
