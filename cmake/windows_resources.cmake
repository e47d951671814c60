# oq_windows_resources(TARGET PROGRAM VERSION DESCRIPTION): gives a Windows
# executable its version information and manifest (cmake/version.rc.in).
# VERSION is the program's own ("1.2"); the product version is the package's.
function(oq_windows_resources target program version description)
  if(NOT WIN32)
    return()
  endif()
  set(OQ_PROGRAM ${program})
  set(OQ_DESCRIPTION ${description})
  set(OQ_FILE_VERSION ${version})
  string(REPLACE "." "," commas "${version}")
  set(OQ_FILE_VERSION_COMMAS "${commas},0,0")
  set(OQ_FILE_VERSION_DOTS "${version}.0.0")
  set(OQ_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${program}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/app.manifest.in ${OQ_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc)
endfunction()
