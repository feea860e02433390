# Run by CPack on the staged files before it makes the package: strips the programs as Debian's
# own packages are stripped, without symbols and without the compiler's notes.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program ${programs})
  if(NOT IS_SYMLINK ${program})
    execute_process(COMMAND ${CPACK_LV_STRIP} --remove-section=.comment --remove-section=.note
                            ${program} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
