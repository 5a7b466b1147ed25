# Registers a GoogleTest program with CTest as a few processes that each run a share of its tests
# (GoogleTest's own sharding), instead of one process per test: the start-up of the sanitizer runtime,
# Qt and OpenGL is paid once per share, and the shares still spread over the cores. A failing share's
# output names the test that failed or crashed; `<program> --gtest_filter=Suite.Test` runs it alone.
#
#   kq_add_gtest(<target> [NAME <test name>] [SHARDS <count>] [FILTER <gtest filter>] [TIMEOUT <seconds>]
#                [LABELS <label>...] [ENVIRONMENT <NAME=value>...] [RESOURCE_LOCK <name>...]
#                [FIXTURES_REQUIRED <fixture>...] [RUN_SERIAL])
#
# NAME defaults to the target's name; SHARDS to 1. The tests are named <NAME>.<share> from 1 up, or
# <NAME> alone when there is one share.
#
# Each program runs once more, whole in one process, its tests shuffled from the fixed seed
# KQ_TEST_SHUFFLE_SEED: <NAME>.shuffled, label "shuffled". A test that leans on what an earlier one
# left behind (or on its absence) then fails in every run, not only when the shares happen to move.
# `ctest -LE shuffled` leaves that pass out; `-DKQ_TEST_SHUFFLE_SEED=<n>` tries another order.

set(KQ_TEST_SHUFFLE_SEED 85 CACHE STRING "The seed of the order of the test programs' shuffled pass")

function(kq_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RUN_SERIAL" "NAME;SHARDS;FILTER;TIMEOUT"
                        "LABELS;ENVIRONMENT;RESOURCE_LOCK;FIXTURES_REQUIRED")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kq_add_gtest: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_NAME)
    set(arg_NAME ${target})
  endif()
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 1200)
  endif()
  set(command $<TARGET_FILE:${target}>)
  if(arg_FILTER)
    list(APPEND command --gtest_filter=${arg_FILTER})
  endif()
  foreach(share RANGE 1 ${arg_SHARDS})
    if(arg_SHARDS EQUAL 1)
      set(name ${arg_NAME})
    else()
      set(name ${arg_NAME}.${share})
    endif()
    math(EXPR index "${share} - 1")
    add_test(NAME ${name} COMMAND ${command})
    set(environment GTEST_TOTAL_SHARDS=${arg_SHARDS} GTEST_SHARD_INDEX=${index} ${arg_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${arg_TIMEOUT} LABELS "${arg_LABELS}")
    list(APPEND names ${name})
  endforeach()
  set(name ${arg_NAME}.shuffled)
  add_test(NAME ${name} COMMAND ${command} --gtest_shuffle --gtest_random_seed=${KQ_TEST_SHUFFLE_SEED})
  set(labels shuffled ${arg_LABELS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}" TIMEOUT ${arg_TIMEOUT} LABELS "${labels}")
  list(APPEND names ${name})
  # The peers that a fixture starts serve one process of these tests at a time: the two runs of a test
  # would meet in what the peers hold.
  set(locks ${arg_RESOURCE_LOCK} ${arg_FIXTURES_REQUIRED})
  list(REMOVE_DUPLICATES locks)
  foreach(name ${names})
    if(locks)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
    if(arg_FIXTURES_REQUIRED)
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES_REQUIRED}")
    endif()
    if(arg_RUN_SERIAL)
      set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()
