# A private session bus for a folder's tests, started and ended by a CTest fixture:
#
#   kq_add_session_bus(<fixture> <folder> [SERVICE_DIR <dir>] [ENVIRONMENT <NAME=value>...])
#
# adds the tests <fixture>_start (FIXTURES_SETUP <fixture>) and <fixture>_stop (FIXTURES_CLEANUP).
# The bus's socket, process id and configuration lie in <folder>, with runtime/ and config/ folders
# for the XDG variables of what it starts; services are started on demand from SERVICE_DIR
# (<folder>/services by default) with the ENVIRONMENT of the start test. The bus's address is left in
# KQ_SESSION_BUS_ADDRESS.
set(KQ_SESSION_BUS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/session_bus.sh)
set(KQ_SESSION_BUS_CONFIG ${CMAKE_CURRENT_LIST_DIR}/session.conf.in)

function(kq_add_session_bus fixture folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SERVICE_DIR" "ENVIRONMENT")
  set(KQ_BUS_FOLDER ${folder})
  set(KQ_BUS_SERVICE_DIR ${folder}/services)
  if(arg_SERVICE_DIR)
    set(KQ_BUS_SERVICE_DIR ${arg_SERVICE_DIR})
  endif()
  file(MAKE_DIRECTORY ${KQ_BUS_SERVICE_DIR})
  configure_file(${KQ_SESSION_BUS_CONFIG} ${folder}/bus.conf @ONLY)
  add_test(NAME ${fixture}_start COMMAND ${KQ_SESSION_BUS_SCRIPT} start ${folder})
  add_test(NAME ${fixture}_stop COMMAND ${KQ_SESSION_BUS_SCRIPT} stop ${folder})
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 30)
  if(arg_ENVIRONMENT)
    set_tests_properties(${fixture}_start PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 30)
  set(KQ_SESSION_BUS_ADDRESS unix:path=${folder}/bus.sock PARENT_SCOPE)
endfunction()
