# A fuzzing build instruments every target of ours, not only the fuzz
# executables: coverage feedback and the sanitizers must reach the ramp
# library, the plugin and the minimal host that the fuzzers drive. The
# fuzz executables add -fsanitize=fuzzer themselves (libFuzzer's main).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELOCITOR_BUILD_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
set(VELOCITOR_FUZZ_SANITIZERS
  -fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero -fno-sanitize-recover=all)
add_compile_options(-fsanitize=fuzzer-no-link ${VELOCITOR_FUZZ_SANITIZERS} -fno-omit-frame-pointer)
add_link_options(${VELOCITOR_FUZZ_SANITIZERS})
