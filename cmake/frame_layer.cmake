# frame_layer(NAME [DEPENDS LAYER...] SOURCES FILE...)
#
# One folder of frame/ as one static library, oq_NAME, that links the
# layers it names and, through them, everything below. A layer may name
# only layers made before it, so the libraries form no circle.
#
# The include rule: a source or header of the folder may include the
# headers of its own folder and of the layers it reaches downward, and no
# other header of frame/. The rule is checked here, at configure time, so a
# file that reaches up (or sideways) fails the build with the line that does.
function(frame_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;SOURCES")
  set(reach ${name})
  foreach(dep IN LISTS arg_DEPENDS)
    get_property(known GLOBAL PROPERTY OQ_LAYER_REACH_${dep} SET)
    if(NOT known)
      message(FATAL_ERROR "frame/${name} depends on '${dep}', which is not a layer below it")
    endif()
    get_property(below GLOBAL PROPERTY OQ_LAYER_REACH_${dep})
    list(APPEND reach ${below})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY OQ_LAYER_REACH_${name} ${reach})

  file(GLOB files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  foreach(file IN LISTS files)
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${file} includes REGEX "^#include \"frame/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"frame/([^/\"]+)/.*" "\\1" layer "${line}")
      if(layer STREQUAL line OR NOT layer IN_LIST reach)
        message(FATAL_ERROR "frame/${name}/${file}: '${line}' reaches outside the layers "
                            "below frame/${name} (${reach})")
      endif()
    endforeach()
  endforeach()

  add_library(oq_${name} STATIC ${arg_SOURCES})
  target_include_directories(oq_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  list(TRANSFORM arg_DEPENDS PREPEND oq_ OUTPUT_VARIABLE deps)
  target_link_libraries(oq_${name} PUBLIC ${deps} PRIVATE oq_warnings)
endfunction()
