# Run by CPack on the files staged for a package, before it packs them. For the Debian package it
# takes the compiler's notes (.comment, .note) out of the programs named in CPACK_MANUAL_PROGRAMS,
# which CPack has stripped of their symbols already, and compresses the files named in
# CPACK_MANUAL_COMPRESS with gzip -9n, as Debian wants them; both lists are relative to the
# prefix. Other packages (the source archive) are left alone.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(file IN LISTS CPACK_MANUAL_PROGRAMS)
  execute_process(COMMAND "${CPACK_MANUAL_STRIP}" --remove-section=.comment --remove-section=.note
                          "${prefix}/${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_MANUAL_STRIP} could not take the notes out of ${prefix}/${file}")
  endif()
endforeach()
foreach(file IN LISTS CPACK_MANUAL_COMPRESS)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "Not staged for the package: ${prefix}/${file}")
  endif()
  execute_process(COMMAND gzip -9nf "${prefix}/${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${prefix}/${file} failed")
  endif()
endforeach()
