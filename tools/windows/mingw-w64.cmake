# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads, for std::thread and
# std::mutex in GoogleTest and the library). How the mingw runtime is linked is the project's
# choice, per program (CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries are looked for in the mingw tree, in the prefix tools/windows/build fills (GoogleTest,
# the header-only libraries) and in any prefix given in ITEMED_WINDOWS_PREFIXES (a Qt build).
get_filename_component(_itemed_deps "${CMAKE_CURRENT_LIST_DIR}/../../build-windows/deps" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${_itemed_deps}" ${ITEMED_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ITEMED_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
