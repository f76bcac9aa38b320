# FindGMP.cmake -- finds GMP and its C++ part, gmpxx, as imported targets
# GMP::gmp and GMP::gmpxx (component gmpxx).  Used by the build of the
# companion library and by the installed zorleConfig.cmake; a project that
# defines GMP::gmp itself keeps its own.
#
#   find_package(GMP [REQUIRED] [COMPONENTS gmpxx])
#
# Sets GMP_FOUND, GMP_gmpxx_FOUND, GMP_INCLUDE_DIR, GMP_LIBRARY and
# GMPXX_LIBRARY.  pkg-config's paths, where it has gmp.pc, are hints.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(PC_GMP QUIET gmp)
    pkg_check_modules(PC_GMPXX QUIET gmpxx)
endif()

find_path(GMP_INCLUDE_DIR gmp.h HINTS ${PC_GMP_INCLUDE_DIRS})
find_library(GMP_LIBRARY gmp HINTS ${PC_GMP_LIBRARY_DIRS})
find_path(GMPXX_INCLUDE_DIR gmpxx.h HINTS ${PC_GMPXX_INCLUDE_DIRS} ${GMP_INCLUDE_DIR})
find_library(GMPXX_LIBRARY gmpxx HINTS ${PC_GMPXX_LIBRARY_DIRS} ${PC_GMP_LIBRARY_DIRS})
mark_as_advanced(GMP_INCLUDE_DIR GMP_LIBRARY GMPXX_INCLUDE_DIR GMPXX_LIBRARY)

if(GMPXX_INCLUDE_DIR AND GMPXX_LIBRARY)
    set(GMP_gmpxx_FOUND TRUE)
else()
    set(GMP_gmpxx_FOUND FALSE)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GMP
    REQUIRED_VARS GMP_LIBRARY GMP_INCLUDE_DIR
    VERSION_VAR PC_GMP_VERSION
    HANDLE_COMPONENTS)

if(GMP_FOUND AND NOT TARGET GMP::gmp)
    add_library(GMP::gmp UNKNOWN IMPORTED)
    set_target_properties(GMP::gmp PROPERTIES
        IMPORTED_LOCATION "${GMP_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${GMP_INCLUDE_DIR}")
endif()
if(GMP_FOUND AND GMP_gmpxx_FOUND AND NOT TARGET GMP::gmpxx)
    add_library(GMP::gmpxx UNKNOWN IMPORTED)
    set_target_properties(GMP::gmpxx PROPERTIES
        IMPORTED_LOCATION "${GMPXX_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${GMPXX_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES GMP::gmp)
endif()
