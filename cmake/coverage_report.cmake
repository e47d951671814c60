# cmake -DPROFDATA=... -DCOV=... -DPROFILES=DIR -DOUT=DIR -DSOURCE=DIR
#       -DPROGRAMS=a;b;... -P coverage_report.cmake
# Merges the counts in PROFILES, prints the coverage of the sources under
# frame/, ostrel/ and quarvel/ by file (lines, functions, regions and
# branches), writes it per line as HTML in OUT, and removes the counts.
file(GLOB raw ${PROFILES}/*.profraw)
if(NOT raw)
  message(FATAL_ERROR "no counts in ${PROFILES}: run the tests of the coverage preset first")
endif()
set(merged ${OUT}/tests.profdata)
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PROFDATA} merge -sparse -o ${merged} ${raw} COMMAND_ERROR_IS_FATAL ANY)
set(objects "")
list(POP_FRONT PROGRAMS first)
foreach(p IN LISTS PROGRAMS)
  list(APPEND objects -object ${p})
endforeach()
set(sources ${SOURCE}/frame ${SOURCE}/ostrel ${SOURCE}/quarvel)
execute_process(COMMAND ${COV} report ${first} ${objects} -instr-profile=${merged}
                        -show-region-summary=false ${sources}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${COV} show ${first} ${objects} -instr-profile=${merged} -format=html
                        -show-branches=count -output-dir=${OUT}/html ${sources}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${raw})
message(STATUS "per line: ${OUT}/html/index.html")
