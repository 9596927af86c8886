# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the installed files, before the package is made:
# takes the compiler's version notes (.comment, .note) out of the programs, as Debian's
# dh_strip does. CPackDeb then moves the debug information into the -dbgsym package and
# strips the rest.
find_program(P8_OBJCOPY objcopy REQUIRED)
file(GLOB programs LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no programs under ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${P8_OBJCOPY} --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
