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
