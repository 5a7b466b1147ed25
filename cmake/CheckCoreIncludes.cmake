# Fails when a source of the core library includes a Qt or OpenGL header.
separate_arguments(files UNIX_COMMAND "${SOURCES}")
foreach(f IN LISTS files)
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|Qt[A-Za-z]*/|GL/|EGL/)")
  if(hits)
    message(FATAL_ERROR "${f} includes a Qt or OpenGL header, which the core library must not: ${hits}")
  endif()
endforeach()
file(TOUCH "${STAMP}")
