# Debian packages: libnglib-dev + netgen-headers, libsuperlu-dev, libsuitesparse-dev
# (CHOLMOD and its AMD), libmetis-dev.

find_path(NETGEN_INCLUDE_DIR nglib.h PATHS /usr/include/netgen REQUIRED)
find_path(NETGEN_INTERFACE_INCLUDE_DIR nginterface.h PATHS /usr/include/netgen/include /usr/include/netgen)
set(NETGEN_LIBRARY_HINTS /usr/lib/x86_64-linux-gnu/netgen /usr/lib/netgen /usr/lib64/netgen)
find_library(NGLIB_LIBRARY nglib PATHS ${NETGEN_LIBRARY_HINTS} REQUIRED)
find_library(NGMESH_LIBRARY mesh PATHS ${NETGEN_LIBRARY_HINTS} NO_DEFAULT_PATH REQUIRED)
find_library(NGCORE_LIBRARY ngcore PATHS ${NETGEN_LIBRARY_HINTS} NO_DEFAULT_PATH REQUIRED)
find_library(NGGEOM2D_LIBRARY geom2d PATHS ${NETGEN_LIBRARY_HINTS} NO_DEFAULT_PATH REQUIRED)
get_filename_component(NETGEN_LIBRARY_DIR ${NGLIB_LIBRARY} DIRECTORY)

add_library(Netgen::nglib INTERFACE IMPORTED)
target_include_directories(Netgen::nglib INTERFACE ${NETGEN_INCLUDE_DIR})
target_link_libraries(Netgen::nglib INTERFACE ${NGLIB_LIBRARY})
target_link_options(Netgen::nglib INTERFACE -Wl,-rpath,${NETGEN_LIBRARY_DIR})

# Netgen's own symbols (message level, for silencing its chatter).
add_library(Netgen::mesh INTERFACE IMPORTED)
target_include_directories(Netgen::mesh INTERFACE ${NETGEN_INTERFACE_INCLUDE_DIR})
target_link_libraries(Netgen::mesh INTERFACE ${NGMESH_LIBRARY} ${NGCORE_LIBRARY} Netgen::nglib)

find_path(SUPERLU_INCLUDE_DIR slu_ddefs.h PATHS /usr/include/superlu REQUIRED)
find_library(SUPERLU_LIBRARY superlu REQUIRED)
add_library(SuperLU::superlu INTERFACE IMPORTED)
target_include_directories(SuperLU::superlu INTERFACE ${SUPERLU_INCLUDE_DIR})
target_link_libraries(SuperLU::superlu INTERFACE ${SUPERLU_LIBRARY})

# CHOLMOD, the fast solve's Cholesky factorisation; it orders with AMD or
# METIS (Debian builds it with both) and calls whatever BLAS the system's
# libblas.so.3 is.
find_path(CHOLMOD_INCLUDE_DIR cholmod.h PATHS /usr/include/suitesparse REQUIRED)
find_library(CHOLMOD_LIBRARY cholmod REQUIRED)
find_library(SUITESPARSE_CONFIG_LIBRARY suitesparseconfig REQUIRED)
find_library(METIS_LIBRARY metis REQUIRED)
add_library(SuiteSparse::cholmod INTERFACE IMPORTED)
target_include_directories(SuiteSparse::cholmod INTERFACE ${CHOLMOD_INCLUDE_DIR})
target_link_libraries(SuiteSparse::cholmod INTERFACE ${CHOLMOD_LIBRARY} ${SUITESPARSE_CONFIG_LIBRARY} ${METIS_LIBRARY})

find_package(Threads REQUIRED)
