# Short forms for the targets of this tree, so that a folder's CMakeLists.txt
# only says what the folder is and what it needs.

set(VX_WARNINGS -Wall -Wextra)

# Each test and benchmark program links most of the tree statically, so with full debug
# information every one of them weighs 100-300 MB and a build needs over ten gigabytes of
# disk. They keep their symbols (a crash still names its functions) but leave the debug
# sections out at link time; the libraries' objects, and so ccache, are the same either way
# (the tests' and benchmarks' own sources are compiled without any: tests/ and bench/). The
# programs we ship keep theirs.
option(VX_TEST_DEBUG_INFO "Keep the debug sections in test and benchmark programs" OFF)
function(vx_lean_debug_info name)
  if(NOT VX_TEST_DEBUG_INFO AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${name} PRIVATE "LINKER:--strip-debug")
  endif()
endfunction()

# vx_add_library(name SOURCES ... [PUBLIC ...] [PRIVATE ...] [SHARED] [QT_PCH])
# A static library (or SHARED) whose headers are included as "Folder/Header.h": the
# include root is the parent of the folder, and viewer/ for every folder below it, so that
# a viewer target at any depth includes as "Folder/Sub/Header.h".
function(vx_add_library name)
  cmake_parse_arguments(A "SHARED;QT_PCH" "INCLUDE_ROOT" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  if(NOT A_INCLUDE_ROOT)
    get_filename_component(A_INCLUDE_ROOT "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/viewer/" at)
    if(at EQUAL 0)
      set(A_INCLUDE_ROOT "${PROJECT_SOURCE_DIR}/viewer")
    endif()
  endif()
  target_include_directories(${name} PUBLIC "${A_INCLUDE_ROOT}")
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  if(A_QT_PCH AND VX_QT_PCH)
    target_precompile_headers(${name} PRIVATE <QtCore/QtCore>)
  endif()
endfunction()

# vx_add_test(name SOURCES ... LIBS ... [GUI] [NO_QT] [OPENGL] [OWN_MAIN])
# One GoogleTest executable per folder, run by CTest. The shared main creates a
# QCoreApplication (GUI: a QApplication on the offscreen platform; NO_QT: plain gtest;
# OWN_MAIN: the test brings a main of its own, such as one over the program's application
# object, and runs on the offscreen platform like GUI).
function(vx_add_test name)
  cmake_parse_arguments(A "GUI;NO_QT;OPENGL;OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  vx_lean_debug_info(${name})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vx_test_support GTest::gmock)
  if(A_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest Qt6::Test)
  elseif(A_NO_QT)
    target_link_libraries(${name} PRIVATE vx_test_main_plain)
  elseif(A_GUI)
    target_link_libraries(${name} PRIVATE vx_test_main_gui Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE vx_test_main Qt6::Test)
  endif()
  # The shared headers compiled once (tests/support); a compiler that cannot take them says so.
  if(NOT A_NO_QT AND TARGET vx_test_pch)
    target_precompile_headers(${name} REUSE_FROM vx_test_pch)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
      target_compile_options(${name} PRIVATE -Winvalid-pch)
    endif()
  endif()
  # Widget tests draw offscreen; tests that need a real GL context run on the virtual
  # display the test command provides. The shared data folder is compiled into the tests
  # (tests/support/TestData.h), so no other variable is needed here.
  if(A_OPENGL)
    set(env "VX_OPENGL_TEST=1")
  else()
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  # NO_PRETTY_VALUES: our parameterised cases carry their own names; without it CTest would
  # append the printed bytes of each parameter to the test's name.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}" LABELS "${name}")
endfunction()

# vx_add_bench(name SOURCES ... LIBS ...): a plain program, never run by CTest.
function(vx_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  vx_lean_debug_info(${name})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  # Where the real survey files of other projects are by default (VX_SHARED_DATA overrides).
  target_compile_definitions(${name} PRIVATE VX_BENCH_SHARED_DATA="${PROJECT_SOURCE_DIR}/../shared/data")
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()
