# The core library: the simulation kernel and the built-in functions. It links no Qt and no
# OpenGL; the check below fails the build when a source of it includes one of their headers.
file(GLOB_RECURSE KQ_CORE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/kernel/*.cpp ${PROJECT_SOURCE_DIR}/kernel/*.h ${PROJECT_SOURCE_DIR}/kernel/*.def
  ${PROJECT_SOURCE_DIR}/builtins/*.cpp ${PROJECT_SOURCE_DIR}/builtins/*.h)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/core_is_free_of_qt.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCES="${KQ_CORE_SOURCES}"
          -DSTAMP=${CMAKE_BINARY_DIR}/core_is_free_of_qt.stamp
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckCoreIncludes.cmake
  DEPENDS ${KQ_CORE_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/CheckCoreIncludes.cmake
  COMMENT "Checking that the core library includes no Qt or OpenGL header")
add_custom_target(kqcore_include_check DEPENDS ${CMAKE_BINARY_DIR}/core_is_free_of_qt.stamp)

list(FILTER KQ_CORE_SOURCES INCLUDE REGEX "\\.cpp$")
# The Windows-1252 table needs nothing beyond std: the DXF reader of the converter library shares it.
list(FILTER KQ_CORE_SOURCES EXCLUDE REGEX "/kernel/files/windows1252\\.cpp$")
add_library(kqwindows1252 STATIC ${PROJECT_SOURCE_DIR}/kernel/files/windows1252.cpp)
target_include_directories(kqwindows1252 PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(kqwindows1252 PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_library(kqcore STATIC ${KQ_CORE_SOURCES})
add_dependencies(kqcore kqcore_include_check)
target_include_directories(kqcore PUBLIC ${PROJECT_SOURCE_DIR})
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(kqcore PUBLIC ZLIB::ZLIB JPEG::JPEG kqwindows1252)

# The language catalogues lie beside the programs in the build tree; that folder is compiled in
# as the fallback for programs that run from elsewhere in the build tree.
file(GLOB KQ_CATALOGUES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.lang)
foreach(catalogue IN LISTS KQ_CATALOGUES)
  get_filename_component(name ${catalogue} NAME)
  configure_file(${catalogue} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name} COPYONLY)
endforeach()
target_compile_definitions(kqcore PRIVATE KQ_BUILD_DATA_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")

# Linking Qt into the core is refused at configure time as well.
cmake_language(DEFER CALL kq_check_core_links)
function(kq_check_core_links)
  get_target_property(libs kqcore LINK_LIBRARIES)
  if(libs AND "${libs}" MATCHES "Qt|OpenGL|GLU|libGL")
    message(FATAL_ERROR "The core library kqcore must not link Qt or OpenGL: ${libs}")
  endif()
endfunction()
