# Source coverage of the tests (the coverage preset: clang's
# -fprofile-instr-generate -fcoverage-mapping). Every program a test starts
# writes its counts into BUILD/profiles, merged per program as it ends (%4m:
# at most four files for each, whatever the number of processes); the
# coverage_report target merges them, prints the table of lines and
# branches reached under frame/, ostrel/ and quarvel/, writes the same per
# line as HTML in BUILD/coverage/, and empties BUILD/profiles for the next
# run.
option(OQ_COVERAGE "Report the tests' source coverage (clang)" OFF)
if(NOT OQ_COVERAGE)
  return()
endif()
find_program(OQ_LLVM_PROFDATA NAMES llvm-profdata llvm-profdata-14 REQUIRED)
find_program(OQ_LLVM_COV NAMES llvm-cov llvm-cov-14 REQUIRED)
# Writable by every user: some tests run a program as nobody, and a count
# that cannot be written would be a message on its stderr.
set(oq_profiles ${PROJECT_BINARY_DIR}/profiles)
file(MAKE_DIRECTORY ${oq_profiles})
file(CHMOD ${oq_profiles} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
add_custom_target(coverage_report
  COMMAND ${CMAKE_COMMAND} -DPROFDATA=${OQ_LLVM_PROFDATA} -DCOV=${OQ_LLVM_COV}
          -DPROFILES=${oq_profiles} -DOUT=${PROJECT_BINARY_DIR}/coverage
          -DSOURCE=${PROJECT_SOURCE_DIR}
          "-DPROGRAMS=$<TARGET_FILE:ostrel>;$<TARGET_FILE:quarvel>;$<TARGET_FILE:unit_tests>;$<TARGET_FILE:e2e_tests>"
          -P ${PROJECT_SOURCE_DIR}/cmake/coverage_report.cmake
  VERBATIM USES_TERMINAL)
