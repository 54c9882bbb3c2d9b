# Run by CPack on the files staged for a package, before it packs them: for the Debian package,
# compresses the files named in CPACK_MANUAL_COMPRESS (relative to the prefix) with gzip -9n, as
# Debian wants them. Other packages (the source archive) are left alone.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(file IN LISTS CPACK_MANUAL_COMPRESS)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "Not staged for the package: ${prefix}/${file}")
  endif()
  execute_process(COMMAND gzip -9nf "${prefix}/${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${prefix}/${file} failed")
  endif()
endforeach()
