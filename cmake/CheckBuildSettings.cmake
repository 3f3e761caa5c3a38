# Validates the three build settings and derives the C++ initialisers from them.
# Usable from a project (include + call) or alone: cmake -DNYXOR_...=... -P CheckBuildSettings.cmake

function(nyxor_check_build_settings)
    if(NOT NYXOR_SEALED_KEY_TABLE MATCHES "^[0-9A-Fa-f]+$")
        message(FATAL_ERROR "NYXOR_SEALED_KEY_TABLE must be 64 hexadecimal digits (32 bytes); "
            "got \"${NYXOR_SEALED_KEY_TABLE}\"")
    endif()
    string(LENGTH "${NYXOR_SEALED_KEY_TABLE}" table_len)
    if(NOT table_len EQUAL 64)
        message(FATAL_ERROR "NYXOR_SEALED_KEY_TABLE must be exactly 64 hexadecimal digits (32 bytes); "
            "got ${table_len} digits")
    endif()
    if(NOT NYXOR_SEALED_KEY_MASK MATCHES "^[0-9A-Fa-f][0-9A-Fa-f]$")
        message(FATAL_ERROR "NYXOR_SEALED_KEY_MASK must be exactly 2 hexadecimal digits (one byte); "
            "got \"${NYXOR_SEALED_KEY_MASK}\"")
    endif()
    # The character check comes first: CMake counts bytes, so a letter outside ASCII would
    # otherwise be reported as a wrong length.
    if(NOT NYXOR_PACKAGE_SALT MATCHES "^[ -~]*$")
        string(REGEX REPLACE "[ -~]" "" not_ascii "${NYXOR_PACKAGE_SALT}")
        message(FATAL_ERROR "NYXOR_PACKAGE_SALT must be exactly 24 printable ASCII characters; "
            "\"${NYXOR_PACKAGE_SALT}\" holds others (${not_ascii}): letters with accents, "
            "other scripts and control characters cannot be used")
    endif()
    string(LENGTH "${NYXOR_PACKAGE_SALT}" salt_len)
    if(NOT salt_len EQUAL 24)
        message(FATAL_ERROR "NYXOR_PACKAGE_SALT must be exactly 24 printable ASCII characters; "
            "got ${salt_len} characters: \"${NYXOR_PACKAGE_SALT}\"")
    endif()

    string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1," table_bytes "${NYXOR_SEALED_KEY_TABLE}")
    string(REGEX REPLACE ",$" "" table_bytes "${table_bytes}")
    set(salt "${NYXOR_PACKAGE_SALT}")
    string(REPLACE "\\" "\\\\" salt "${salt}")
    string(REPLACE "\"" "\\\"" salt "${salt}")
    set(NYXOR_KEY_TABLE_BYTES "${table_bytes}" PARENT_SCOPE)
    set(NYXOR_KEY_MASK_BYTE "0x${NYXOR_SEALED_KEY_MASK}" PARENT_SCOPE)
    set(NYXOR_SALT_LITERAL "${salt}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    nyxor_check_build_settings()
    message(STATUS "build settings are well formed")
endif()
