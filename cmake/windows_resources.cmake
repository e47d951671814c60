# oq_windows_resources(TARGET PROGRAM FORMAT_VERSION DESCRIPTION): gives a
# Windows executable its version information and manifest
# (cmake/version.rc.in). Explorer shows the file and product versions as the
# release, so both are the package's (PROJECT_VERSION), as a user compares it
# with the ZIP's name and --version. FORMAT_VERSION ("1.2") is the version of
# the file format the program writes, from its title line ("Ostrel v1.2"):
# it goes into the file description.
function(oq_windows_resources target program format_version description)
  if(NOT WIN32)
    return()
  endif()
  set(OQ_PROGRAM ${program})
  string(SUBSTRING ${program} 0 1 initial)
  string(TOUPPER ${initial} initial)
  string(SUBSTRING ${program} 1 -1 rest)
  set(OQ_DESCRIPTION "${description} (format of ${initial}${rest} v${format_version})")
  # The manifest's assembly version stays the format version it always was.
  set(OQ_FILE_VERSION_DOTS "${format_version}.0.0")
  set(OQ_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${program}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/app.manifest.in ${OQ_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc)
endfunction()
