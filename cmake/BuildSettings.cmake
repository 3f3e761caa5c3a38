# The sealed-file key and the package salt are build settings, never literals in the code.
# Patch makers set their own values at configure time; the defaults only make a plain
# configure work. nyxpack and nyxor are built from the same values.

set(NYXOR_SEALED_KEY_TABLE "5c1e8f3a27d4b6690af2c8137e5b9d04e6a1735fc8b20d9e4f6a18c3b7d25e90"
    CACHE STRING "Sealed-file key table: 64 hex digits (32 bytes)")
set(NYXOR_SEALED_KEY_MASK "a7"
    CACHE STRING "Sealed-file key mask: 2 hex digits; key[i] = table[i] XOR mask")
set(NYXOR_PACKAGE_SALT "Nyxor-demo-salt-2026#v01"
    CACHE STRING "Package salt: exactly 24 printable ASCII characters")

include(${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettings.cmake)
nyxor_check_build_settings()

set(NYXOR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
    ${NYXOR_GENERATED_DIR}/nyxor/BuildSettings.h @ONLY)
