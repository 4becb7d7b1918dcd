# One fuzzer's run in ctest: from seed 1, RUNS executions over the corpus kept in the tree, its
# new inputs in a scratch folder that starts empty, the corpus not reloaded while it runs and
# the address space not randomised (NO_ASLR: "setarch -R"; the comparisons libFuzzer learns
# from include pointers). The same seed, count and corpus then give the same run, so a
# failure comes back with the command this prints.
#   cmake -DFUZZER=... -DCORPUS=... -DSCRATCH=... -DCRASHES=... -DRUNS=... [-DNO_ASLR="setarch -R"]
#         -P seeded_run.cmake
if(NOT IS_DIRECTORY ${CORPUS})
  message(FATAL_ERROR "${CORPUS} is missing: give the fuzzer a corpus folder with an input or two it reads")
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH} ${CRASHES})
separate_arguments(no_aslr UNIX_COMMAND "${NO_ASLR}")
set(command ${no_aslr} ${FUZZER} -seed=1 -runs=${RUNS} -reload=0 -max_len=8192 -timeout=10 -print_final_stats=1
            -artifact_prefix=${CRASHES}/ ${SCRATCH} ${CORPUS})
execute_process(COMMAND ${command} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  list(JOIN command " " again)
  message(FATAL_ERROR "the fuzzer failed (${result}); the input it names above is kept in ${CRASHES}. "
                      "The same run again: ${again}")
endif()
