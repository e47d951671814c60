# Builds the release archive into a folder of its own and checks what it
# holds. Run by CTest: cmake -DBUILD_DIR=... -DCPACK=... -DWINDOWS=ON|OFF -P
if(WINDOWS)
  set(expected ostrel.exe quarvel.exe README.txt MANUAL.txt LICENSE.txt examples/track7.sc_
               examples/track7.ca_ examples/track7.cam)
else()
  set(expected bin/ostrel bin/quarvel share/man/man1/ostrel.1 share/man/man1/quarvel.1 README.md
               LICENSE examples/track7.sc_ examples/track7.ca_ examples/track7.cam)
endif()

set(out ${BUILD_DIR}/package-check)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${out}
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
file(GLOB archive ${out}/*.zip ${out}/*.tar.gz)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archive} OUTPUT_VARIABLE listing)
foreach(entry ${expected})
  string(REGEX MATCH "/${entry}\n" found "${listing}")
  if(NOT found)
    message(FATAL_ERROR "${archive} holds no ${entry}:\n${listing}")
  endif()
endforeach()
string(REGEX MATCH "examples/[^\n]*\\.(scr|bak|orig)\n" built "${listing}")
if(built)
  message(FATAL_ERROR "${archive} holds a built file: ${built}")
endif()

if(WINDOWS)
  # Every text is for Notepad, which shows a line only between CR LF
  # (Windows 7 and 8): Windows line ends throughout, and no file that
  # Windows has no program for (.md, or no extension at all). README.txt is
  # written for a window of 80 columns: no line longer than 78.
  string(REGEX MATCH "/(LICENSE|[^/\n]*\\.md)\n" unopenable "${listing}")
  if(unopenable)
    message(FATAL_ERROR "${archive} holds ${unopenable}, which Windows has no program for")
  endif()
  file(MAKE_DIRECTORY ${out}/unpacked)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${out}/unpacked)
  # file(READ) drops carriage returns: the bytes are read as hex, one
  # "xx " per byte, so that a match cannot start inside a byte.
  string(REPEAT "[0-9a-f][0-9a-f] " 79 too_long)
  foreach(name README.txt MANUAL.txt LICENSE.txt)
    file(GLOB_RECURSE found ${out}/unpacked/*/${name})
    file(READ ${found} hex HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
    string(REPLACE "0d 0a " "\n" lines "${bytes}")
    if(lines STREQUAL bytes OR lines MATCHES "(^|[ \n])0[ad] ")
      message(FATAL_ERROR "${name} does not have Windows line ends")
    endif()
    if(name STREQUAL README.txt AND lines MATCHES "${too_long}")
      message(FATAL_ERROR "README.txt has a line longer than 78 characters")
    endif()
  endforeach()
  file(GLOB_RECURSE readme ${out}/unpacked/*/README.txt)
  file(READ ${readme} plain)
  # The usage, as --help prints it, from the one text both take it from.
  foreach(program ostrel quarvel)
    if(NOT plain MATCHES "usage: ${program} \\[--no-backup\\]")
      message(FATAL_ERROR "README.txt does not show the usage of ${program}")
    endif()
  endforeach()
  # The --check commands it gives are typed in the unpacked folder as
  # written: the program and the file they name must be there.
  get_filename_component(top ${readme} DIRECTORY)
  string(REGEX MATCHALL "[a-z]+\\.exe --check [^ \r\n]+" commands "${plain}")
  if(NOT commands)
    message(FATAL_ERROR "README.txt gives no --check command")
  endif()
  foreach(command ${commands})
    string(REGEX MATCH "^[a-z]+\\.exe" exe "${command}")
    string(REGEX REPLACE "^[a-z]+\\.exe --check " "" name "${command}")
    string(REPLACE "\\" "/" name "${name}")
    if(NOT EXISTS ${top}/${exe} OR NOT EXISTS ${top}/${name})
      message(FATAL_ERROR "README.txt says '${command}', but ${archive} holds no ${exe} or ${name}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${out})
message(STATUS "${archive}: all ${expected}")
