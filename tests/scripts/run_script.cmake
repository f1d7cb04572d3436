# Runs one scripted test: appends the shared expect helper to the test's text and runs
# the result through `tintara script`, from the source tree (so that samples/ and
# tests/fixtures/ resolve), with a scratch directory as its first argument.
# -DTINTARA=<tintara> -DSCRIPT=<test.js> -DHELPER=<expect.js> -DWORK=<scratch dir>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${SCRIPT}" NAME)
file(READ "${SCRIPT}" test_text)
file(READ "${HELPER}" helper_text)
file(WRITE "${WORK}/${name}" "${test_text}\n${helper_text}")
execute_process(COMMAND "${TINTARA}" script "${WORK}/${name}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${name}: tintara script exited with ${status}")
endif()
