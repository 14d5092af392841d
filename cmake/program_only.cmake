# A build of the program alone, as tools/run.sh and tools/package.sh make it
# (cmake -DCMAKE_PROJECT_INCLUDE=cmake/program_only.cmake ... --target torv2util).
# The test and benchmark frameworks need not be installed for it: where the tree requires
# GoogleTest or Google Benchmark and it is missing, its targets stand as empty placeholders, so
# the tree still configures; the tests and benchmarks are then never built.
macro(find_package torv2_name)
  set(torv2_find_args ${ARGN})
  if(("${torv2_name}" STREQUAL "GTest" OR "${torv2_name}" STREQUAL "benchmark")
     AND "REQUIRED" IN_LIST torv2_find_args)
    list(REMOVE_ITEM torv2_find_args REQUIRED)
    _find_package(${torv2_name} ${torv2_find_args} QUIET)
    if(NOT ${torv2_name}_FOUND)
      message(STATUS "${torv2_name} not found: only the program can be built")
      if("${torv2_name}" STREQUAL "GTest")
        set(torv2_placeholders GTest::gtest GTest::gtest_main)
      else()
        set(torv2_placeholders benchmark::benchmark benchmark::benchmark_main)
      endif()
      foreach(torv2_target IN LISTS torv2_placeholders)
        if(NOT TARGET ${torv2_target})
          add_library(${torv2_target} INTERFACE IMPORTED GLOBAL)
        endif()
      endforeach()
    endif()
  else()
    _find_package(${ARGV})
  endif()
endmacro()
