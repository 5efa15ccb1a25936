# Helpers used by every folder's CMakeLists.txt.

# caliqo_isa_sources(<SSE41|AVX|AVX2> files...)
# Gives the files the instruction-set flags they need. Code in these files lives in a namespace
# named after the instruction set inside its family's (img_filter::<family>::sse41, ::avx, ::avx2)
# and is only called after a run-time CPU check.
function(caliqo_isa_sources isa)
  if(isa STREQUAL "SSE41")
    set(flags "-msse4.1")
  elseif(isa STREQUAL "AVX")
    set(flags "-mavx")
  elseif(isa STREQUAL "AVX2")
    set(flags "-mavx2;-mfma")
  else()
    message(FATAL_ERROR "caliqo_isa_sources: unknown instruction set ${isa}")
  endif()
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()

# caliqo_batch_sources(<target>)
# Compiles a target's sources in batches of eight, one translation unit per batch: Qt,
# GoogleTest, the JSON library and the project's own headers are then parsed, and their templates
# instantiated, once per batch instead of once per file, which takes the compile time of these
# targets to about a third. Used for the tests, the benchmarks and the application's libraries,
# whose sources read the heaviest headers. Files of one target therefore share a namespace: a
# helper in a file's anonymous namespace needs a name of its own (or one shared home), and a file
# whose flags or headers differ (instruction-set files, Xlib) is compiled alone.
# CALIQO_BATCH_SOURCES=OFF compiles every file alone, to check that each includes what it uses.
function(caliqo_batch_sources target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${CALIQO_BATCH_SOURCES}
    UNITY_BUILD_BATCH_SIZE 8)
  if(CALIQO_BATCH_SOURCES)
    # A type in a file's anonymous namespace is a header's type once the file is part of a batch,
    # and GCC then warns about every class derived from it (each TEST_F of a fixture).
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# caliqo_add_test_suite(NAME n LIBS targets... [LABEL label] [SOURCES files...] [TIMEOUT s]
#                       [ONE_PROCESS])
# One GoogleTest executable per library, every test registered with CTest. With ONE_PROCESS the
# whole suite is one CTest test, for suites whose per-process set-up is expensive (an own Xvfb
# and GL context): its tests then share that set-up. The environment the tests need (the build's
# GStreamer plug-ins, a private registry) is set by tests/common/test_environment.cpp, so a test
# started by hand behaves as under ctest; the sanitizer builds' defaults come from
# tests/common/sanitizer_defaults.cpp.
# One label per suite: gtest_discover_tests does not carry list-valued properties.
# TIMEOUT (default 1500 s, CTest's own) is the time of one CTest test, a suite's case or the
# whole ONE_PROCESS suite: at least twenty times what it takes on a machine whose cores and disk
# are busy with other work, which is many times what it takes on an idle one. Only a test that
# fails runs into it.
function(caliqo_add_test_suite)
  cmake_parse_arguments(T "ONE_PROCESS" "NAME;TIMEOUT;LABEL" "LIBS;LABELS;SOURCES" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT T_LABEL)
    if(T_LABELS)
      list(GET T_LABELS 0 T_LABEL)
    else()
      set(T_LABEL unit)
    endif()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 1500)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/common/test_environment.cpp
                 ${PROJECT_SOURCE_DIR}/tests/common/sanitizer_defaults.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Shared test helpers (log capture, temporary folders) live in tests/common.
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_compile_definitions(${T_NAME} PRIVATE
    CALIQO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CALIQO_BUILD_DIR="${CMAKE_BINARY_DIR}")
  caliqo_batch_sources(${T_NAME})
  # The environment files are shared by every suite: compiled alone, they stay one cached object.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/common/test_environment.cpp
    ${PROJECT_SOURCE_DIR}/tests/common/sanitizer_defaults.cpp
    DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  if(T_ONE_PROCESS)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
    return()
  endif()
  include(GoogleTest)
  # The listing runs when CTest starts, perhaps on a busy machine: a generous time for it.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()

# caliqo_add_program_test_suite(NAME n LIBS targets... [TIMEOUT s])
# A suite that runs the whole program: the folder's sources with the main of
# tests/common/program_test_main.cpp (a private Xvfb, Mesa's software OpenGL), one process, label
# gui, and the fonts, the data folder and the camera plug-ins built before it.
function(caliqo_add_program_test_suite)
  cmake_parse_arguments(P "" "NAME;TIMEOUT" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT 1500)
  endif()
  caliqo_add_test_suite(NAME ${P_NAME} LIBS ${P_LIBS} LABEL gui ONE_PROCESS TIMEOUT ${P_TIMEOUT}
                        SOURCES ${sources} ${PROJECT_SOURCE_DIR}/tests/common/program_test_main.cpp)
  add_dependencies(${P_NAME} zorgx_fonts caliqo_data)
  foreach(plugin gstovixsim gstovixvarnis_plugin)
    if(TARGET ${plugin})
      add_dependencies(${P_NAME} ${plugin})
    endif()
  endforeach()
endfunction()

# caliqo_add_benchmark(NAME n SOURCES files... LIBS targets...)
function(caliqo_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "LIBS;SOURCES" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  caliqo_batch_sources(${B_NAME})
  if(OpenCV_FOUND)
    target_compile_definitions(${B_NAME} PRIVATE CALIQO_HAVE_OPENCV=1)
    target_link_libraries(${B_NAME} PRIVATE ${OpenCV_LIBS})
    target_include_directories(${B_NAME} PRIVATE ${OpenCV_INCLUDE_DIRS})
  endif()
endfunction()

# caliqo_add_fuzz_target(NAME n SOURCES files... LIBS targets...)
# One fuzz target (see fuzz/README.md). With CALIQO_FUZZ it becomes the libFuzzer executable
# fuzz_<n>; with the tests it becomes the suite test_fuzz_<n>, which replays the target's seed
# corpus fuzz/corpus/<n>/ and its findings fuzz/crashes/<n>/ as ordinary tests.
function(caliqo_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME" "LIBS;SOURCES" ${ARGN})
  if(CALIQO_FUZZ)
    add_executable(fuzz_${F_NAME} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/libfuzzer_entry.cpp)
    target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
    target_include_directories(fuzz_${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/common)
    target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endif()
  if(CALIQO_BUILD_TESTS)
    caliqo_add_test_suite(NAME test_fuzz_${F_NAME} LIBS ${F_LIBS} LABEL unit
      SOURCES ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_test.cpp)
    target_include_directories(test_fuzz_${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(test_fuzz_${F_NAME} PRIVATE CALIQO_FUZZ_TARGET="${F_NAME}")
  endif()
endfunction()
