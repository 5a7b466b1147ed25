# The activation file that lets the session bus start kq with "Embedding" when a client calls KQ.KQApp
# and no kq runs. It is written into the build tree (share/dbus-1/services, where the tests' private
# bus reads it) and installed into <prefix>/share/dbus-1/services by
#   cmake --install <build folder> --component automation --prefix ~/.local   (the user's session)
#   cmake --install <build folder> --component automation --prefix /usr/local (every user)
# It names the kq of the build folder, which runs with its files beside it.
set(KQ_AUTOMATION_BUS_NAME KQ.KQApp)
set(KQ_PROGRAM "$<TARGET_FILE:kq>")
configure_file(${CMAKE_CURRENT_LIST_DIR}/activation_kq.service.in
               ${CMAKE_CURRENT_BINARY_DIR}/activation_kq.service.gen @ONLY)
set(KQ_ACTIVATION_FILE ${CMAKE_BINARY_DIR}/share/dbus-1/services/${KQ_AUTOMATION_BUS_NAME}.service
    CACHE INTERNAL "The activation file of kq in the build tree")
file(GENERATE OUTPUT ${KQ_ACTIVATION_FILE} INPUT ${CMAKE_CURRENT_BINARY_DIR}/activation_kq.service.gen)
include(GNUInstallDirs)
install(FILES ${KQ_ACTIVATION_FILE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/dbus-1/services
        COMPONENT automation)
