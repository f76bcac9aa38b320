# Copies a library of the project beside the extension module, as
# cmake -DSOURCE=... -DDESTINATION=... [-DORIGIN=ON] -P copy_library.cmake.
# With ORIGIN, the copy's RUNPATH becomes $ORIGIN, in place of the build
# tree's absolute paths, so that it finds the other library beside it.
file(COPY_FILE ${SOURCE} ${DESTINATION})
if(ORIGIN)
    file(RPATH_SET FILE ${DESTINATION} NEW_RPATH "$ORIGIN")
endif()
