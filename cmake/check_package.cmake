# Builds the release archive into a folder of its own and checks what it
# holds. Run by CTest: cmake -DBUILD_DIR=... -DCPACK=... -DWINDOWS=ON|OFF -P
if(WINDOWS)
  set(expected ostrel.exe quarvel.exe README.txt README.md LICENSE examples/track7.sc_
               examples/track7.ca_ examples/track7.cam)
else()
  set(expected bin/ostrel bin/quarvel README.md LICENSE examples/track7.sc_ examples/track7.ca_
               examples/track7.cam)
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
string(REGEX MATCH "examples/[^\n]*\\.scr\n" built "${listing}")
if(built)
  message(FATAL_ERROR "${archive} holds a built file: ${built}")
endif()

if(WINDOWS)
  # README.txt is for Notepad: Windows line ends throughout.
  file(MAKE_DIRECTORY ${out}/unpacked)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${out}/unpacked)
  file(GLOB_RECURSE readme ${out}/unpacked/*/README.txt)
  file(READ ${readme} text HEX)
  string(REGEX MATCH "([^d]|^)0a" bare "${text}")
  if(NOT text MATCHES "0d0a" OR bare)
    message(FATAL_ERROR "README.txt does not have Windows line ends")
  endif()
endif()
file(REMOVE_RECURSE ${out})
message(STATUS "${archive}: all ${expected}")
