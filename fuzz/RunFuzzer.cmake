# Runs one fuzz target for a fixed number of inputs over its seed corpus, as a CTest test.
# New inputs go to a scratch folder emptied first, so the committed corpus is never written
# and every run starts from the same seeds. Fails when the target finds a crash.
#   cmake -DFUZZER=... -DRUNS=... -DWORK=... -DCORPUS=dir|dir... [-DDICT=file] -P RunFuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/new)
set(args -runs=${RUNS} -seed=1 -artifact_prefix=${WORK}/)
if(DICT)
    list(APPEND args -dict=${DICT})
endif()
set(dirs ${WORK}/new)
string(REPLACE "|" ";" corpus "${CORPUS}")
foreach(dir IN LISTS corpus)
    if(dir)
        list(APPEND dirs ${dir})
    endif()
endforeach()
execute_process(COMMAND ${FUZZER} ${args} ${dirs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    file(GLOB found ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
    message(FATAL_ERROR "${FUZZER} failed (${rc}); inputs kept: ${found}")
endif()
