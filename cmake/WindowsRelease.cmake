# The Windows release folder (build-win/release/) and its archive (build-win/nyxor-windows.zip):
# the two programs, the DLLs and plugins they load and nothing else, and the demo skin.
# Qt finds its plugins in folders beside the executable (platforms/, imageformats/).
set(NYXOR_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(NYXOR_RELEASE_ZIP ${CMAKE_BINARY_DIR}/nyxor-windows.zip)

# The MinGW runtime and zlib lie beside Qt's own DLLs in the SDK.
set(runtime_dir "$<TARGET_FILE_DIR:Qt6::Core>")
set(runtime_dlls libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
list(TRANSFORM runtime_dlls PREPEND "${runtime_dir}/")
# What the programs load, for the release folder and for `cmake --install` alike.
set(NYXOR_WINDOWS_DLLS $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui>
    $<TARGET_FILE:Qt6::Widgets> ${runtime_dlls})
set(NYXOR_WINDOWS_PLATFORM_PLUGINS $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
# The window icon (ICO) and the background frames (JPEG); PNG is built into Qt.
set(NYXOR_WINDOWS_IMAGE_PLUGINS $<TARGET_FILE:Qt6::QICOPlugin> $<TARGET_FILE:Qt6::QJpegPlugin>)

set(release_binaries nyxor.exe nyxpack.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll
    platforms/qwindows.dll imageformats/qico.dll imageformats/qjpeg.dll)
list(TRANSFORM release_binaries PREPEND ${NYXOR_RELEASE_DIR}/)

set(copy_skin "")
if(NYXOR_DEMO_SKIN)
    set(copy_skin
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Resource.nyx
                ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/config.nyx ${NYXOR_RELEASE_DIR}/
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sfx
                ${NYXOR_RELEASE_DIR}/sfx)
endif()

add_custom_target(windows_release
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${NYXOR_RELEASE_DIR} ${NYXOR_RELEASE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NYXOR_RELEASE_DIR}/platforms
            ${NYXOR_RELEASE_DIR}/imageformats
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:nyxor> $<TARGET_FILE:nyxpack>
            ${NYXOR_WINDOWS_DLLS} ${NYXOR_RELEASE_DIR}/
    COMMAND ${CMAKE_COMMAND} -E copy ${NYXOR_WINDOWS_PLATFORM_PLUGINS}
            ${NYXOR_RELEASE_DIR}/platforms/
    COMMAND ${CMAKE_COMMAND} -E copy ${NYXOR_WINDOWS_IMAGE_PLUGINS}
            ${NYXOR_RELEASE_DIR}/imageformats/
    # Debug symbols are no use to a player: the release is a third of the size without them.
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${release_binaries}
    ${copy_skin}
    COMMAND ${CMAKE_COMMAND} -E chdir ${NYXOR_RELEASE_DIR}
            ${CMAKE_COMMAND} -E tar cf ${NYXOR_RELEASE_ZIP} --format=zip .
    DEPENDS nyxor nyxpack
    COMMENT "Laying out the Windows release in ${NYXOR_RELEASE_DIR}"
    VERBATIM)
if(NYXOR_DEMO_SKIN)
    add_dependencies(windows_release demo_skin)
endif()

# `cmake --install` puts the same files beside the programs (cmake/Install.cmake).
include(GNUInstallDirs)
install(FILES ${NYXOR_WINDOWS_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${NYXOR_WINDOWS_PLATFORM_PLUGINS} DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES ${NYXOR_WINDOWS_IMAGE_PLUGINS} DESTINATION ${CMAKE_INSTALL_BINDIR}/imageformats)
