# Build conventions shared by every folder.
#
# zm_folder_library(<name> [QT] [DEPS <targets>...] [TEST_DEPS <targets>...])
#   One static library from the folder's *.cpp (tests, benchmarks and main.cpp excluded),
#   one test binary <name>_tests from *_test.cpp registered with CTest, and one benchmark
#   binary <name>_bench from *_bench.cpp (built, never run by the tests).
#   QT: the library uses Qt Widgets (moc; tests run offscreen).

set(ZM_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(ZM_WERROR)
  list(APPEND ZM_WARNINGS -Werror)
endif()
# A unity batch includes its sources as GCC includes headers, so a source's own struct holding a
# type of its anonymous namespace looks like a header's mistake to the subobject-linkage warning.
if(ZM_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZM_WARNINGS -Wno-subobject-linkage)
endif()
# GCC 12 at -O3 reports overlapping copies inside libstdc++'s own string concatenation that
# cannot happen (GCC bug 105329); later compilers keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZM_WARNINGS -Wno-restrict)
  # With the sanitizers' instrumentation, GCC 12's object-size tracking loses the string
  # lengths and reports copies of impossible sizes or offsets, and strings it takes for
  # uninitialised, inside libstdc++ (-O3 inlining).
  if(ZM_SANITIZE_ADDRESS)
    list(APPEND ZM_WARNINGS -Wno-stringop-overflow -Wno-array-bounds -Wno-maybe-uninitialized)
  endif()
endif()

function(zm_target_defaults target)
  target_compile_options(${target} PRIVATE ${ZM_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ZM_UNITY)
    # At the end of the folder's list file, so that its zm_compile_alone calls are seen (a
    # deferred call reads its arguments when it runs, hence the target's name written in).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL zm_unity_batches [[${target}]])")
  endif()
endfunction()

# zm_unity_batches(<target>): compiles the target's C++ sources in batches of ZM_UNITY_BATCH.
# The batch files are our own rather than CMake's: CMake's include each source by its absolute
# path, so a batch's text, which the compiler cache hashes, differs from clone to clone and a
# warm cache served no other clone. Ours include each source by its path in the source tree
# (found through the tree's include folder), the same text in every clone. A source that must
# be compiled alone, or has options or definitions of its own, stays out of the batches, as
# CMake's unity builds leave it.
function(zm_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(batch_text "")
  set(batch_size 0)
  set(batch_index 0)
  set(batch_files "")
  foreach(src IN LISTS sources)
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${target_dir})
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES GENERATED)
      get_source_file_property(value ${path} DIRECTORY ${target_dir} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      continue()
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    string(APPEND batch_text "#include \"${relative}\"\n")
    list(APPEND batch_files ${path})
    math(EXPR batch_size "${batch_size} + 1")
    if(batch_size EQUAL ZM_UNITY_BATCH)
      zm_write_unity_batch(${target} ${batch_index} "${batch_text}" "${batch_files}")
      math(EXPR batch_index "${batch_index} + 1")
      set(batch_text "")
      set(batch_size 0)
      set(batch_files "")
    endif()
  endforeach()
  if(batch_size GREATER 0)
    zm_write_unity_batch(${target} ${batch_index} "${batch_text}" "${batch_files}")
  endif()
endfunction()

# One batch file, rewritten only when its text changes, so that a new configure recompiles
# nothing; its sources stay in the target, compiled by the batch only.
function(zm_write_unity_batch target index text files)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batch ${binary_dir}/ZmUnity/${target}/batch_${index}.cpp)
  file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set_source_files_properties(${files} DIRECTORY ${target_dir} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batch})
endfunction()

# The audio libraries' pkg-config flags add -pthread (which defines _REENTRANT) for their users;
# every target compiles with it, so that all objects see the same thread macros.
add_compile_options(-pthread)

# Qt targets get moc. No header is precompiled: a precompiled Qt header is some 300 MB that
# every compile maps and the compiler cache reads whole, which cost more time (most of it system
# time) than the unity batches' own parsing of the headers they use.
function(zm_qt_target target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# zm_compile_alone(<sources>...): sources of the current folder that define file-local helpers
# of the same names as other sources of their target, so that a unity batch cannot hold them;
# each is compiled on its own.
function(zm_compile_alone)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# zm_test_plugin_users(<sources>...): test sources of the current folder that load the test
# plug-ins, told their folder (ZM_TEST_PLUGIN_DIR). Only these files get the build folder's
# path, which differs from clone to clone and so misses the compiler cache wherever it goes.
function(zm_test_plugin_users)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES
    COMPILE_DEFINITIONS ZM_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:zm_test_ladspa_gain>")
endfunction()

function(zm_folder_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources "")
  set(test_sources "")
  set(bench_sources "")
  foreach(src IN LISTS all_sources)
    get_filename_component(base ${src} NAME)
    if(base MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(base MATCHES "_bench\\.cpp$")
      list(APPEND bench_sources ${src})
    elseif(NOT base STREQUAL "main.cpp")
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)

  add_library(${name} STATIC ${lib_sources} ${headers})
  zm_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    zm_qt_target(${name})
  endif()

  if(test_sources)
    add_executable(${name}_tests ${test_sources})
    zm_target_defaults(${name}_tests)
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} zm_testing)
    if(ARG_QT)
      set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
    endif()
    # A test file's own code is compiled with light optimisation: its long test bodies cost the
    # optimiser a third of the tree's build time, while the code under test keeps the build
    # type's level.
    target_compile_options(${name}_tests PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
    # GCC 12 at -O1 reports copies out of the bounds of libstdc++ strings that cannot happen
    # (the same family as GCC bug 105329 above).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${name}_tests PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
    add_test(NAME ${name} COMMAND ${name}_tests)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT 1200)
  endif()

  if(bench_sources AND ZM_BENCHMARKS)
    add_executable(${name}_bench ${bench_sources})
    zm_target_defaults(${name}_bench)
    # The benchmark's main is linked before the test helpers: a folder whose tests take the
    # test main from zm_testing would otherwise get a benchmark binary that runs no benchmark.
    target_link_libraries(${name}_bench PRIVATE ${name} benchmark::benchmark_main ${ARG_TEST_DEPS})
    # A smoke run with the tests: every benchmark once, at its reduced size (ZM_BENCH_SMOKE),
    # so that a benchmark that no longer runs or crashes fails like a test. Its times mean
    # nothing here; scripts/bench measures.
    add_test(NAME ${name}_bench COMMAND ${name}_bench --benchmark_min_time=0)
    set_tests_properties(${name}_bench PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZM_BENCH_SMOKE=1;ZM_SOUND_CARDS=none"
      LABELS bench
      TIMEOUT 600)
  endif()
endfunction()

# zm_program(<name> <sources>... DEPS <targets>...): one of the three programs.
function(zm_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zm_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Widgets)
  zm_qt_target(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()
