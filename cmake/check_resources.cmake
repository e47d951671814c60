# Checks that each Windows program carries its version information
# (RT_VERSION, type 16) and its manifest (RT_MANIFEST, type 24). Run by CTest:
# cmake -DOBJDUMP=... -DPROGRAMS="a.exe;b.exe" -P
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed")
  endif()
  foreach(type 0x000010 0x000018)
    string(FIND "${dump}" "Entry: ID: ${type}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${program} has no resource of type ${type}:\n${dump}")
    endif()
  endforeach()
endforeach()
