# The Python module needs the program's code, pybind11 (Debian's
# pybind11-dev) and the interpreter it is built for. Debian's own
# interpreter is preferred to whatever comes first on PATH: it is the one a
# fresh Debian machine has, with python3-numpy and python3-pytest.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter the Python module is built for and tested with")
endif()
find_package(Python3 3.9 COMPONENTS Interpreter Development.Module QUIET)
find_package(pybind11 2.6 CONFIG QUIET)

set(WELLTEST_PYTHON_DEFAULT OFF)
if(Python3_FOUND AND pybind11_FOUND AND WELLTEST_BUILD_APP)
  set(WELLTEST_PYTHON_DEFAULT ON)
endif()
option(WELLTEST_BUILD_PYTHON "Build the Python module welltest" ${WELLTEST_PYTHON_DEFAULT})
if(WELLTEST_BUILD_PYTHON AND NOT (Python3_FOUND AND pybind11_FOUND AND WELLTEST_BUILD_APP))
  message(FATAL_ERROR "WELLTEST_BUILD_PYTHON needs the program (WELLTEST_BUILD_APP), pybind11 (pybind11-dev) "
                      "and a Python interpreter with its headers (python3-dev); set Python3_EXECUTABLE to choose one")
endif()
