# FindCaDiCaL.cmake -- finds the CaDiCaL SAT solver (Debian: libcadical-dev,
# a static library and cadical.hpp) as the imported target CaDiCaL::cadical,
# for the model checker's bounded engine and its equivalence checks.
#
#   find_package(CaDiCaL [REQUIRED])
#
# Sets CaDiCaL_FOUND, CADICAL_INCLUDE_DIR and CADICAL_LIBRARY.
find_path(CADICAL_INCLUDE_DIR cadical.hpp)
find_library(CADICAL_LIBRARY cadical)
mark_as_advanced(CADICAL_INCLUDE_DIR CADICAL_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(CaDiCaL REQUIRED_VARS CADICAL_LIBRARY CADICAL_INCLUDE_DIR)

if(CaDiCaL_FOUND AND NOT TARGET CaDiCaL::cadical)
    add_library(CaDiCaL::cadical UNKNOWN IMPORTED)
    set_target_properties(CaDiCaL::cadical PROPERTIES
        IMPORTED_LOCATION ${CADICAL_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${CADICAL_INCLUDE_DIR})
endif()
