# packaging.cmake -- Debian packages of the installed components, made by
# `cpack -G DEB` in a build folder (tests/packages/check_packages.sh builds
# clients against them):
#
#   libzorle1            runtime             libzorle.so.1
#   libzorle-dev         development         zorle.h, zorle.hpp, libzorle.so, CMake package, zorle.pc
#   libzorle-tools1      tools_runtime       libzorle_tools.so.1
#   libzorle-tools-dev   tools_development   zorle_tools.h, zorle_aiger.h, zorle_tools.hpp, zorle_tools.pc
#   libzorle-check1      check_runtime       libzorle_check.so.1
#   libzorle-check-dev   check_development   zorle_check.h, zorle_check.hpp, zorle_check.pc
#   zorle-utils          programs            zorle-demo, zorle-check (apps/CMakeLists.txt lists the programs)
#
# Versions come from project(); the packages of one build depend on each
# other at exactly that version.  Dependencies on the system's libraries
# come from dpkg-shlibdeps (Debian: dpkg-dev) where it is installed.

set(CPACK_PACKAGE_NAME libzorle)
set(CPACK_PACKAGE_VENDOR "libzorle")
set(CPACK_PACKAGE_CONTACT "libzorle maintainers <maintainers@users.noreply.c-seed-4c67df90.example>"
    CACHE STRING "The Maintainer of the Debian packages")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

find_program(ZORLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZORLE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The packages' own libraries are found in the staging trees of this
    # build; each package names the others itself (below).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
        ${PROJECT_BINARY_DIR}
        ${PROJECT_BINARY_DIR}/tools
        ${PROJECT_BINARY_DIR}/tools/check)
endif()
# shlibs files, so that packages built against these libraries depend on
# them through dpkg-shlibdeps in turn.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(zorle_exact "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzorle1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "BDD package with complement edges: the shared library
libzorle represents Boolean functions as reduced ordered binary decision
diagrams with complement edges, with node lifetime managed by generations.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzorle-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libzorle1 ${zorle_exact}")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "BDD package with complement edges: development files
The C header zorle.h, the header-only C++20 interface zorle.hpp, the
CMake package (find_package(zorle)) and the pkg-config file zorle.pc.")

set(CPACK_DEBIAN_TOOLS_RUNTIME_PACKAGE_NAME libzorle-tools1)
set(CPACK_DEBIAN_TOOLS_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_TOOLS_RUNTIME_PACKAGE_DEPENDS "libzorle1 ${zorle_exact}")
set(CPACK_COMPONENT_TOOLS_RUNTIME_DESCRIPTION "companion library of libzorle: the shared library
Exact counts, satisfying assignments, quantification of sets of
variables, relational product, composition, reordering, DOT drawings,
saving and loading, the reading and building of circuits, AIGER models.")

set(CPACK_DEBIAN_TOOLS_DEVELOPMENT_PACKAGE_NAME libzorle-tools-dev)
set(CPACK_DEBIAN_TOOLS_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOLS_DEVELOPMENT_PACKAGE_DEPENDS
    "libzorle-tools1 ${zorle_exact}, libzorle-dev ${zorle_exact}, libgmp-dev")
set(CPACK_COMPONENT_TOOLS_DEVELOPMENT_DESCRIPTION "companion library of libzorle: development files
The C headers zorle_tools.h and zorle_aiger.h, zorle_tools.hpp (the C++
side of the companion library), its CMake targets and the pkg-config
file zorle_tools.pc.")

set(CPACK_DEBIAN_CHECK_RUNTIME_PACKAGE_NAME libzorle-check1)
set(CPACK_DEBIAN_CHECK_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_CHECK_RUNTIME_PACKAGE_DEPENDS "libzorle-tools1 ${zorle_exact}, libzorle1 ${zorle_exact}")
set(CPACK_COMPONENT_CHECK_RUNTIME_DESCRIPTION "model checker built on libzorle: the shared library
Models from AIGER files and .bench netlists, safety checking by symbolic
forward reachability with witnesses replayed on the model, and the
equivalence of two netlists.")

set(CPACK_DEBIAN_CHECK_DEVELOPMENT_PACKAGE_NAME libzorle-check-dev)
set(CPACK_DEBIAN_CHECK_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_CHECK_DEVELOPMENT_PACKAGE_DEPENDS
    "libzorle-check1 ${zorle_exact}, libzorle-tools-dev ${zorle_exact}")
set(CPACK_COMPONENT_CHECK_DEVELOPMENT_DESCRIPTION "model checker built on libzorle: development files
The C header zorle_check.h, zorle_check.hpp (its C++ side), its CMake
targets (find_package(zorle COMPONENTS check)) and the pkg-config file
zorle_check.pc.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME zorle-utils)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS
    "libzorle1 ${zorle_exact}, libzorle-tools1 ${zorle_exact}, libzorle-check1 ${zorle_exact}")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "programs built on libzorle
zorle-demo builds the BDD of every output of a combinational circuit in
the .bench format and counts its satisfying assignments; zorle-check
checks the properties of an AIGER or .bench model by reachability, with
witnesses, and the equivalence of two netlists; the ISCAS-85 circuits
come with them.")

# The packages that this build can make.
set(CPACK_COMPONENTS_ALL runtime development)
if(ZORLE_BUILD_TOOLS)
    list(APPEND CPACK_COMPONENTS_ALL tools_runtime tools_development check_runtime check_development)
    if(ZORLE_BUILD_APPS)
        list(APPEND CPACK_COMPONENTS_ALL programs)
    endif()
endif()

# The shared libraries' packages have ldconfig run by a trigger.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_TOOLS_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_CHECK_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_STRIP_FILES ON)

# Debian's copyright and changelog files, in every package; the changelog
# dated by SOURCE_DATE_EPOCH when it is set, and compressed as Debian wants
# it (gzip -9n).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP ZORLE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
else()
    string(TIMESTAMP ZORLE_PACKAGE_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
find_program(ZORLE_GZIP gzip)
if(ZORLE_GZIP)
    execute_process(COMMAND ${ZORLE_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog)
endif()
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    set(name ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
    if(ZORLE_GZIP)
        install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
    endif()
endforeach()

include(CPack)
