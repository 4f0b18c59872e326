# Build options for the checks that run beside the tests (`make check`, .ci/run):
#   GRIDWELL_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer, any finding fatal
#   GRIDWELL_WERROR    warnings are errors
#   GRIDWELL_FUZZ      the libFuzzer targets of tests/fuzz (clang only; implies coverage
#                      instrumentation of the whole build)
# Included before the first target is made, so the flags reach every target.
option(GRIDWELL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(GRIDWELL_WERROR "Treat compiler warnings as errors" OFF)
option(GRIDWELL_FUZZ "Build the libFuzzer targets in tests/fuzz (needs clang)" OFF)

if(GRIDWELL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(GRIDWELL_WERROR)
    add_compile_options(-Werror)
endif()

if(GRIDWELL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "GRIDWELL_FUZZ=ON needs clang (configure with CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
