# Runs oq_bench with a program that fails and checks that its scratch folder
# is gone afterwards. cmake -DBENCH=... -DDIR=... -P
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${BENCH} --ostrel /bin/false --dir ${DIR} --mb 1 --runs 1
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "oq_bench succeeded with a failing program")
endif()
file(GLOB left ${DIR}/*)
if(left)
  message(FATAL_ERROR "oq_bench left ${left}")
endif()
file(REMOVE_RECURSE ${DIR})
