# Compile options shared by every Nyxor target.
add_library(nyxor_common INTERFACE)
target_compile_definitions(nyxor_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_FOREACH
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(MSVC)
    target_compile_options(nyxor_common INTERFACE /W4 /utf-8)
else()
    target_compile_options(nyxor_common INTERFACE -Wall -Wextra -Wpedantic)
endif()

# The Windows resources of an executable: the version Explorer shows, the application manifest
# (src/app/windows.manifest) and, for the window when the demo skin is painted, its icon.
function(nyxor_windows_resources target description)
    set(NYXOR_RC_NAME ${target})
    set(NYXOR_RC_DESCRIPTION ${description})
    set(NYXOR_RC_MANIFEST ${PROJECT_SOURCE_DIR}/src/app/windows.manifest)
    set(NYXOR_RC_ICON "")
    if(target STREQUAL "nyxor" AND NYXOR_DEMO_SKIN)
        # The window's icon with the large size Explorer shows added.
        set(NYXOR_RC_ICON "IDI_ICON1 ICON \"${CMAKE_BINARY_DIR}/demo-skin/nyxor.ico\"")
        add_dependencies(${target} demo_skin)
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/src/app/windows.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES
        OBJECT_DEPENDS "${NYXOR_RC_MANIFEST}")
endfunction()
