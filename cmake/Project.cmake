# Shared build settings and helpers for every folder.

set(QZ_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(QZ_WERROR)
  list(APPEND QZ_WARNINGS -Werror)
endif()

if(QZ_SANITIZE AND QZ_TSAN)
  message(FATAL_ERROR "QZ_SANITIZE and QZ_TSAN exclude each other: build them in two trees")
endif()
if(QZ_SANITIZE)
  set(QZ_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${QZ_SAN_FLAGS})
  add_link_options(${QZ_SAN_FLAGS})
  # The test programs' own code checks each memory access by a call into the sanitizer's runtime
  # rather than by code of its own at each access: the same checks, a fraction of the code to
  # compile. The libraries, where the tests spend their time, keep the checks in line.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(QZ_TEST_SAN_FLAGS --param=asan-instrumentation-with-call-threshold=0)
  endif()
endif()
# ThreadSanitizer, for the code that runs on several threads (./test builds its tests in a
# second tree).
if(QZ_TSAN)
  set(QZ_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${QZ_SAN_FLAGS})
  add_link_options(${QZ_SAN_FLAGS})
endif()

# The fuzz build (scripts/fuzz): every object with libFuzzer's coverage and the sanitizers; the
# fuzz programs link libFuzzer itself (fuzz/CMakeLists.txt).
if(QZ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QZ_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(QZ_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  add_compile_options(${QZ_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# The sanitizer trees carry line tables only (-g1 in place of -g): a sanitizer's report and a
# failed test's stack still name file and line, and the compiler and the linker write a fraction
# of the debug information. They are optimised for debugging (-Og): it compiles as fast as no
# optimisation and the instrumented tests run in about half the CPU time. A debugger session
# takes a plain Debug tree (full -g, no optimisation).
if((QZ_SANITIZE OR QZ_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(lang CXX C)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_DEBUG "${CMAKE_${lang}_FLAGS_DEBUG}")
    string(APPEND CMAKE_${lang}_FLAGS_DEBUG " -Og")
  endforeach()
endif()

# mold, where it is installed (scripts/deps.sh installs it), links in a fraction of the time of
# the default linker; the many test programs of the sanitizer trees link far faster. It links in
# the compiler's own process (--no-fork), so that the time a build took counts its links too.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" QZ_HAVE_MOLD)
if(QZ_HAVE_MOLD)
  add_link_options(-fuse-ld=mold LINKER:--no-fork)
endif()

# Every program and library keeps every shared library it is linked with. Without the
# sanitizers this toolchain links "as needed": a shared library whose code a program does not
# call is left out of it, and with it what the library registers at start-up (its string tables,
# qz_string_table). With the sanitizers it does not, so without this the builds would differ.
add_link_options(LINKER:--no-as-needed)

# Environment every test runs with: no display, sanitizer settings that fail the test on any
# report (the folders of its own: qz_test_environment). The leak check does not follow
# __tls_get_addr: with the sanitizer runtime of this toolchain, the dynamic TLS of libraries that
# Qt loads and unloads at run time leaves stale ranges that crash the leak checker at exit.
set(QZ_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
  # Sockets send and connect to loopback addresses only (platform/net).
  "QZ_NET_LOOPBACK_ONLY=1"
)
# A source for a test program whose code creates FDT value objects outside any fixture: it
# registers FdtModel in a private registry for the whole program (the test also needs
# ENV "QZ_FDTMODEL=$<TARGET_FILE:FdtModel>").
set(QZ_FDTMODEL_ENVIRONMENT ${CMAKE_SOURCE_DIR}/testing/FdtModelEnvironment.cpp)
# The sources every test program that opens sockets takes: the loopback guard on from before
# main (so also when the program is started without ctest), and the test that it holds.
set(QZ_LOOPBACK_GUARD ${CMAKE_SOURCE_DIR}/testing/net/LoopbackGuard.cpp ${CMAKE_SOURCE_DIR}/testing/net/LoopbackGuardTest.cpp)

# qz_add_test(test command [args...])
# add_test through cmake/test-env, which gives the test its folders below <build>/test-env/<test>
# (qz_test_environment sets where); a command that names a target runs that target's program.
function(qz_add_test test command)
  if(TARGET ${command})
    set(command $<TARGET_FILE:${command}>)
  endif()
  add_test(NAME ${test} COMMAND ${CMAKE_SOURCE_DIR}/cmake/test-env ${command} ${ARGN})
endfunction()

# qz_test_environment(test [VARIABLE=value ...])
# Sets the environment of a test added with qz_add_test: QZ_TEST_ENV, the variables given, its
# name (QZ_TEST_NAME, which names its output folder: qz::testing::TestOutputDir) and folders of
# its own below <build>/test-env/<test> (made by cmake/test-env when the test starts): the
# registry layers (never the user's or the machine's: a registration that ./run left behind, or
# one pointing at a deleted checkout, must not change a test's outcome), the runtime folder, and
# the state and settings folders (traces, settings files). Tests that run at once, the shards of
# one program among them, share none of them, and neither do ./test's two runs (QZ_TEST_RUN: the
# German run's are <test>.de_DE).
function(qz_test_environment test)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT
    "${QZ_TEST_ENV};QZ_TEST_NAME=${test};QZ_TEST_ENV_DIR=${CMAKE_BINARY_DIR}/test-env/${test};${ARGN}")
endfunction()

# qz_library(name [SHARED|STATIC] SOURCES ... DEPS ...)
# A library target named after its folder; headers are included as "folder/File.h"
# from the repository root.
# g++ 12 warns falsely from inside the standard library (std::string, std::vector copies) at -O2
# and above in a few files of the release build (-Wrestrict, -Warray-bounds and, behind that one,
# -Wstringop-*): the options (a list) turn those warnings off for the files named, and only with
# that compiler.
function(qz_known_false_alarm options)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()

function(qz_library name)
  cmake_parse_arguments(A "SHARED;STATIC;MODULE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(kind STATIC)
  if(A_SHARED)
    set(kind SHARED)
  elseif(A_MODULE)
    set(kind MODULE)
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  if(QZ_LIBRARY_BATCH_SIZE GREATER 1)
    # A deferred call reads its arguments when it runs: the name goes in as text.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qz_library_batches [[${name}]])")
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# qz_executable(name SOURCES ... DEPS ...)
# A program or tool, built with the project's warning flags.
function(qz_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# qz_tests()
# Adds the folder's tests: <folder>/tests/CMakeLists.txt declares them with qz_test, listing
# their sources. Called at the end of every folder's CMakeLists.txt that has tests. A source in
# tests/ that no target there lists stops the configuration, so no test is silently left out.
function(qz_tests)
  if(NOT QZ_TESTS)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  add_subdirectory(${dir})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(used)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(batched ${target} QZ_BATCHED)
    foreach(source IN LISTS sources batched)
      get_filename_component(abs ${source} ABSOLUTE BASE_DIR ${dir})
      list(APPEND used ${abs})
    endforeach()
  endforeach()
  file(GLOB present CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(source IN LISTS present)
    if(NOT source IN_LIST used)
      message(FATAL_ERROR "${source} is in no target: list it in ${dir}/CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# What every test program links, compiled once for all of them: the user's locale taken before
# any test runs, and the checkout and build folder the program was built from. Only SourceDir.cpp
# carries the checkout's path, so the compiler cache of everything else is shared between
# checkouts, and this one object is all a new checkout compiles afresh.
function(qz_test_main)
  if(TARGET qz_test_main)
    return()
  endif()
  add_library(qz_test_main OBJECT ${CMAKE_SOURCE_DIR}/testing/platform/UserLocale.cpp
    ${CMAKE_SOURCE_DIR}/testing/platform/SourceDir.cpp)
  target_include_directories(qz_test_main PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(qz_test_main PRIVATE ${QZ_WARNINGS})
  set_source_files_properties(${CMAKE_SOURCE_DIR}/testing/platform/SourceDir.cpp PROPERTIES
    COMPILE_DEFINITIONS "QZ_BUILT_FROM=\"${CMAKE_SOURCE_DIR}\";QZ_BUILT_INTO=\"${CMAKE_BINARY_DIR}\"")
endfunction()

# Sources compiled on their own rather than in a batch. A static library's program takes a whole
# batch where it needs one of its sources: these need what only some of the library's programs
# link (the pymodbus peer: the checkout's path of the test programs, which the fuzz replays do not
# link).
set(QZ_BATCH_ALONE
  testing/net/PymodbusPeer.cpp
)

# qz_batches(name size sources_var alone_var)
# Compiles the sources of one target in batches of up to size: one compiler run reads the
# headers and makes the templates they share once for the whole batch, which costs a fraction of
# compiling each source alone. A batch is the next sources of the target in the order listed, so
# a source added changes only the batch it joins and those after it. Each batch is a generated
# source that includes its sources by their path from the checkout's root, so it is the same in
# every checkout and the compiler cache serves it to a fresh clone. The sources are written so that
# any of them may meet in a batch: their own names are their own (scripts/batch-check, the test
# source_batches). A source named in alone_var, one outside the folder (generated), and one with
# compile options or definitions of its own is compiled on its own. Sets sources_var to what the
# target compiles (the generated batches and the sources compiled alone) and QZ_BATCHED to the
# sources the batches include.
function(qz_batches name size sources alone)
  set(compiled "")
  set(batched "")
  set(count 0)
  foreach(src IN LISTS ${sources})
    get_filename_component(abs ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    string(FIND "${abs}" "${CMAKE_CURRENT_SOURCE_DIR}/" at)
    get_source_file_property(options ${abs} COMPILE_OPTIONS)
    get_source_file_property(definitions ${abs} COMPILE_DEFINITIONS)
    if(NOT abs MATCHES "\\.cpp$" OR NOT at EQUAL 0 OR rel IN_LIST ${alone} OR options OR definitions)
      list(APPEND compiled ${src})
      continue()
    endif()
    list(LENGTH batched taken)
    math(EXPR chosen "${taken} / ${size}")
    if(chosen EQUAL count)
      set(members_${count} "")
      math(EXPR count "${count} + 1")
    endif()
    list(APPEND members_${chosen} ${rel})
    list(APPEND batched ${abs})
  endforeach()
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      set(content "// Generated: sources of ${name} compiled together.\n")
      foreach(member IN LISTS members_${index})
        string(APPEND content "#include \"${member}\"\n")
      endforeach()
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}_batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${out} CONTENT "${content}")
      # A type of a source's own that uses its anonymous namespace is that source's own business,
      # included from a batch as much as compiled alone.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_source_files_properties(${out} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      endif()
      list(APPEND compiled ${out})
    endforeach()
  endif()
  set(${sources} ${compiled} PARENT_SCOPE)
  set(QZ_BATCHED ${batched} PARENT_SCOPE)
endfunction()

# A library's sources in batches (qz_batches), at the end of its folder's CMakeLists.txt, when
# every source and its properties are known.
function(qz_library_batches name)
  get_target_property(library_sources ${name} SOURCES)
  qz_batches(${name} ${QZ_LIBRARY_BATCH_SIZE} library_sources QZ_BATCH_ALONE)
  set_property(TARGET ${name} PROPERTY SOURCES ${library_sources})
  set_property(TARGET ${name} PROPERTY QZ_BATCHED ${QZ_BATCHED})
endfunction()

# qz_test(name SOURCES ... DEPS ... [ENV ...] [SHARDS n] [IDLE_SECONDS s] [XSERVER] [XSERVER_CASES filter])
# One GoogleTest executable, registered with CTest as one test; declared only in a
# <folder>/tests/CMakeLists.txt (see qz_tests). With SHARDS n it is registered as n tests
# name_1 .. name_n, each running its share of the cases (GoogleTest's sharding: the cases in
# turn, every case in exactly one share), so a long program runs on several cores. Its sources
# are compiled in batches of QZ_TEST_BATCH (qz_batches).
# IDLE_SECONDS s: at least what the longest of its CTest tests takes on an idle machine (measured
# as README says: its processor seconds, QZ_TEST_TIMES). CTest starts the costliest tests first
# (COST), and each test's limit is QZ_TEST_SLOWDOWN times that, at least QZ_TEST_TIMEOUT: a
# machine that many times slower still passes. A program without it is short: QZ_TEST_TIMEOUT is
# at least that many times its time.
# XSERVER: the program types through an X server of its own with real timing. Such programs run
# one at a time and first, so that no two of them play a person's pace at once.
# XSERVER_CASES filter: only the cases the GoogleTest filter names do (the program is registered
# as name, or name_1 .. name_n with SHARDS, without them, and name_x11, only them; IDLE_SECONDS is
# then the longest of these).
function(qz_test name)
  cmake_parse_arguments(A "XSERVER" "SHARDS;IDLE_SECONDS;XSERVER_CASES" "SOURCES;DEPS;ENV" ${ARGN})
  set(cost 0)
  set(timeout ${QZ_TEST_TIMEOUT})
  if(A_IDLE_SECONDS)
    set(cost ${A_IDLE_SECONDS})
    math(EXPR fits "${A_IDLE_SECONDS} * ${QZ_TEST_SLOWDOWN}")
    if(fits GREATER timeout)
      set(timeout ${fits})
    endif()
  endif()
  set(plain TIMEOUT ${timeout} COST ${cost})
  math(EXPR typing_cost "1000 + ${cost}")
  set(typing TIMEOUT ${timeout} COST ${typing_cost} RESOURCE_LOCK qz_xserver)
  set(props ${plain})
  if(A_XSERVER)
    set(props ${typing})
  endif()
  set(QZ_BATCHED "")
  if(QZ_TEST_BATCH GREATER 1)
    qz_batches(${name} ${QZ_TEST_BATCH} A_SOURCES QZ_BATCH_ALONE)
  endif()
  add_executable(${name} ${A_SOURCES})
  set_property(TARGET ${name} PROPERTY QZ_BATCHED ${QZ_BATCHED})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} qz_test_main GTest::gtest GTest::gtest_main GTest::gmock)
  # Qt's keywords (slots, signals, emit) stay macros of Qt's headers only: a test's own variable
  # may be named slots.
  target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  target_compile_options(${name} PRIVATE ${QZ_TEST_SAN_FLAGS})
  set(env "QZ_SOURCE_DIR=${CMAKE_SOURCE_DIR};QZ_BINARY_DIR=${CMAKE_BINARY_DIR};${A_ENV}")
  set(filter "")
  if(A_XSERVER_CASES)
    qz_add_test(${name}_x11 ${name} --gtest_color=no --gtest_filter=${A_XSERVER_CASES})
    set_tests_properties(${name}_x11 PROPERTIES ${typing})
    qz_test_environment(${name}_x11 ${env})
    set(filter --gtest_filter=-${A_XSERVER_CASES})
  endif()
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    qz_add_test(${name} ${name} --gtest_color=no ${filter})
    set_tests_properties(${name} PROPERTIES ${props})
    qz_test_environment(${name} ${env})
    return()
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    qz_add_test(${name}_${number} ${name} --gtest_color=no ${filter})
    set_tests_properties(${name}_${number} PROPERTIES ${props})
    qz_test_environment(${name}_${number} ${env} GTEST_TOTAL_SHARDS=${A_SHARDS} GTEST_SHARD_INDEX=${index})
  endforeach()
endfunction()

# qz_private_string_table(target file symbol)
# Compiles one text resource of the same format into the target as the C++ array
# `const char symbol[]`, without registering it: for a library that parses and keeps its
# table apart from the process-wide one (plat::ParseStringTable).
function(qz_private_string_table target src symbol)
  get_filename_component(abs ${src} ABSOLUTE)
  file(RELATIVE_PATH origin ${CMAKE_SOURCE_DIR} ${abs})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}_text.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DSYMBOL=${symbol} -DORIGIN=${origin} -DPRIVATE=ON
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedStrings.cmake
    DEPENDS ${abs} ${CMAKE_SOURCE_DIR}/cmake/EmbedStrings.cmake
    COMMENT "Text table ${src}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# qz_string_table(target file...)
# Compiles text resources (lines "<number><TAB><text>", C escapes in the text) into the
# target; they are loaded by number at run time (see platform/base/StringTable.h). Each table
# defines an external symbol that consumers of a static library are made to reference, so the
# linker never drops a table nothing else points at (a shared library stays linked whole, see
# --no-as-needed above).
function(qz_string_table target)
  get_target_property(kind ${target} TYPE)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(stem ${src} NAME_WE)
    string(MAKE_C_IDENTIFIER "qz_strings_${target}_${stem}" symbol)
    file(RELATIVE_PATH origin ${CMAKE_SOURCE_DIR} ${abs})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_strings.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DSYMBOL=${symbol} -DORIGIN=${origin}
              -P ${CMAKE_SOURCE_DIR}/cmake/EmbedStrings.cmake
      DEPENDS ${abs} ${CMAKE_SOURCE_DIR}/cmake/EmbedStrings.cmake
      COMMENT "String table ${src}")
    target_sources(${target} PRIVATE ${out})
    if(kind STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} INTERFACE "LINKER:--undefined=${symbol}")
    endif()
  endforeach()
endfunction()
