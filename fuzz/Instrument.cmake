# Included by the top-level CMakeLists.txt before the modules when
# DOKUMO_FUZZ is on: every library is compiled with libFuzzer's coverage
# instrumentation and the address and undefined-behaviour checks, so the
# fuzz targets in this folder see (and guard) the project's own code.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "DOKUMO_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
if(DOKUMO_SANITIZE)
  message(FATAL_ERROR "DOKUMO_FUZZ already enables the sanitizers; leave DOKUMO_SANITIZE off")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -O1 -gline-tables-only)
add_link_options(-fsanitize=address,undefined)
