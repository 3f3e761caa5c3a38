# What `cmake --install BUILD --prefix DIR` lays out:
#   bin/              nyxpack; nyxor with what it reads from its own folder: the sound module
#                     (Linux), and with the demo skin Resource.nyx, config.nyx and sfx/, so
#                     that bin/ is a release folder the window runs from
#   share/nyxor/demo/ the demo's patch, game, configuration, carrier file and painted skin
#                     folder, the files docs/PACKAGING.md's examples start from
#   share/doc/nyxor/  README.md and docs/PACKAGING.md
# On Windows, cmake/WindowsRelease.cmake adds the DLLs and plugins beside the programs.
include(GNUInstallDirs)

install(TARGETS nyxpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NYXOR_ENGINE_ONLY)
    return()
endif()

install(TARGETS nyxor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET nyxor_audio)
    # Loaded from the program's folder, not from a library path.
    install(TARGETS nyxor_audio LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(NYXOR_INSTALL_DEMO_DIR ${CMAKE_INSTALL_DATADIR}/nyxor/demo)
if(NYXOR_DEMO_SKIN)
    install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Resource.nyx
        ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/config.nyx
        DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sfx DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(DIRECTORY ${CMAKE_BINARY_DIR}/demo-skin/bundle/
        DESTINATION ${NYXOR_INSTALL_DEMO_DIR}/skin)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/patch ${PROJECT_SOURCE_DIR}/demo/game
    DESTINATION ${NYXOR_INSTALL_DEMO_DIR} USE_SOURCE_PERMISSIONS)
install(FILES ${PROJECT_SOURCE_DIR}/demo/config.json ${PROJECT_SOURCE_DIR}/demo/carrier-stub.txt
    DESTINATION ${NYXOR_INSTALL_DEMO_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/PACKAGING.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nyxor)
