# Compiles one source file and checks the outcome, for tests that prove a
# compile-time check: run with cmake -P and
#   COMPILER   the C++ compiler
#   FLAGS      its flags, a ;-list (standard, target, include folders)
#   SOURCE     the file to compile
#   CASE       a macro to define, or empty for the source as it stands
#   EXPECT     empty: the source must compile; otherwise a regular
#              expression the compiler's refusal must match, so that the
#              build fails for the reason the case is about
if(CASE)
  list(APPEND FLAGS "-D${CASE}")
endif()
execute_process(
  COMMAND "${COMPILER}" ${FLAGS} -fsyntax-only "${SOURCE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT EXPECT)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} should compile, but:\n${output}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} with ${CASE} compiled; the build should refuse it")
elseif(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "${SOURCE} with ${CASE} failed, but not with \"${EXPECT}\":\n${output}")
else()
  message(STATUS "${CASE} refused: ${EXPECT}")
endif()
