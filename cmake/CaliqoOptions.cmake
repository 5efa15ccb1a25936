# Compiler settings shared by every target.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Results of float and matrix kernels must not depend on FMA contraction.
add_compile_options(-ffp-contract=off)
# Without debug information a build takes a fifth less compile time and a tenth of the disk
# (5 GB with it); the test command needs none, a developer's build keeps it. -g0 comes after the
# build type's -g on the command line, so it wins.
if(NOT CALIQO_DEBUG_INFO)
  add_compile_options(-g0)
endif()

if(CALIQO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot be combined with AddressSanitizer: a build folder of its own.
if(CALIQO_SANITIZE_THREAD)
  if(CALIQO_SANITIZE OR CALIQO_FUZZ)
    message(FATAL_ERROR "CALIQO_SANITIZE_THREAD excludes CALIQO_SANITIZE and CALIQO_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Fuzzing: everything instrumented for libFuzzer's coverage and checked by ASan and UBSan; the
# fuzzers themselves link libFuzzer (caliqo_add_fuzz_target).
if(CALIQO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CALIQO_FUZZ needs clang (CC=clang CXX=clang++); scripts/fuzz.sh sets it up")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
