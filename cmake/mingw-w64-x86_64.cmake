# Cross-builds Windows x86-64 binaries with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
# The posix-threads variant of the compiler is used so that std::thread works.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VERINUM_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${VERINUM_MINGW_PREFIX}-g++-posix ${VERINUM_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_AR NAMES ${VERINUM_MINGW_PREFIX}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${VERINUM_MINGW_PREFIX}-ranlib REQUIRED)
find_program(CMAKE_STRIP NAMES ${VERINUM_MINGW_PREFIX}-strip REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${VERINUM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The .exe runs on any Windows without the MinGW runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
