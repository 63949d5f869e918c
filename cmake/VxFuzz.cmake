# Coverage-guided fuzzing with libFuzzer (VX_FUZZ=ON, clang only). Every target of the tree
# is compiled with the fuzzer's coverage hooks and with AddressSanitizer and
# UndefinedBehaviorSanitizer, so a fault deep in a library stops the run where it happens.
# scripts/fuzz.sh configures such a build in a directory of its own and runs the targets.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VX_FUZZ needs clang: configure with CC=clang CXX=clang++ (scripts/fuzz.sh does)")
endif()

# No recovery: the first undefined operation is a finding, like a crash.
set(VX_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${VX_SANITIZERS} -fno-sanitize-recover=all
                    -fno-omit-frame-pointer
                    -fsanitize-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/support/sanitizer-ignore.txt)
add_link_options(-fsanitize=${VX_SANITIZERS})

# vx_add_fuzzer(name SOURCES ... LIBS ...): one libFuzzer program in bin/, built by the
# target vx_fuzzers. Its seed corpus lives in fuzz/corpus/<name>/.
function(vx_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vx_fuzz_support)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vx_fuzzers ${name})
endfunction()
