# The linux-i686 target built by clang, whose libFuzzer and sanitizer
# runtimes exist for i386 (Debian's libclang-rt-14-dev).
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/linux-i686.cmake")
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
