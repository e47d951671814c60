# Checks that each Windows program carries its version information
# (RT_VERSION, type 16) and its manifest (RT_MANIFEST, type 24), and what
# Explorer's Details show of it: file and product version both the release
# of the package, and the version of the file format the program writes (from
# its title line, "Ostrel v1.2") in the description. Run by CTest:
# cmake -DOBJDUMP=... -DPROGRAMS="a.exe;b.exe" -P
set(top ${CMAKE_CURRENT_LIST_DIR}/..)
file(READ ${top}/CMakeLists.txt project)
if(NOT project MATCHES "project\\([^)]* VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "no version in the project() of ${top}/CMakeLists.txt")
endif()
set(version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
# The fixed part of the version information holds it as two numbers of 32
# bits each (major << 16 | minor, patch << 16), little-endian.
set(numbers "")
foreach(part ${CMAKE_MATCH_2} ${CMAKE_MATCH_1} 0 ${CMAKE_MATCH_3})
  math(EXPR part "${part}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "000" part "${part}")
  string(LENGTH "${part}" length)
  math(EXPR start "${length} - 4")
  string(SUBSTRING "${part}" ${start} 4 part)
  string(REGEX REPLACE "^(..)(..)$" "\\2\\1" part "${part}")
  string(APPEND numbers ${part})
endforeach()

# `text` (ASCII) as UTF-16LE in lower-case hex, as the strings of the
# version information are stored.
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# A string value: its key, the key's NUL and up to one NUL of padding, then
# the value and its NUL. `value` is a regular expression over hex.
function(expect_string program hex key value)
  utf16_hex("${key}" key_hex)
  if(NOT hex MATCHES "${key_hex}0000(0000)?${value}0000")
    message(FATAL_ERROR "${program}: ${key} is not as expected (${value})")
  endif()
endfunction()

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

  # Only the resource section is read: the programs are megabytes long.
  execute_process(COMMAND ${OBJDUMP} -h ${program} OUTPUT_VARIABLE sections)
  if(NOT sections MATCHES "\\.rsrc +([0-9a-f]+) +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+)")
    message(FATAL_ERROR "${program} has no .rsrc section:\n${sections}")
  endif()
  math(EXPR size "0x${CMAKE_MATCH_1}")
  math(EXPR offset "0x${CMAKE_MATCH_2}")
  file(READ ${program} hex OFFSET ${offset} LIMIT ${size} HEX)

  # VS_FIXEDFILEINFO: its signature, the structure version, then the file
  # version and the product version.
  if(NOT hex MATCHES "bd04effe........${numbers}${numbers}")
    message(FATAL_ERROR "${program}: the fixed file and product versions are not ${version}")
  endif()
  utf16_hex("${version}" version_hex)
  expect_string(${program} "${hex}" FileVersion "${version_hex}")
  expect_string(${program} "${hex}" ProductVersion "${version_hex}")

  get_filename_component(name ${program} NAME_WE)
  file(READ ${top}/${name}/${name}_tool.cc source)
  if(NOT source MATCHES "Banner{\"([A-Za-z]+ v[0-9.]+) \\(")
    message(FATAL_ERROR "no title line in ${top}/${name}/${name}_tool.cc")
  endif()
  utf16_hex("(format of ${CMAKE_MATCH_1})" format_hex)
  # Any non-NUL characters, then the format version at the end.
  expect_string(${program} "${hex}" FileDescription "(([1-9a-f].|.[1-9a-f])00)+${format_hex}")
endforeach()
message(STATUS "version information of ${PROGRAMS}: ${version}")
