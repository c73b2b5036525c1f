# Cross-building the Windows edition (x86-64) with MinGW-w64 on Debian.
# The prefix of the cross-built libraries comes from -DQX_WINDOWS_PREFIX=<folder> or the
# environment variable of that name (setup/windows/deps.sh prints it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QX_WINDOWS_TRIPLE x86_64-w64-mingw32)

# The posix thread model: the default compilers of that name use win32 threads, which have no
# std::thread.
set(CMAKE_C_COMPILER ${QX_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QX_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QX_WINDOWS_TRIPLE}-windres)
set(CMAKE_AR ${QX_WINDOWS_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QX_WINDOWS_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT QX_WINDOWS_PREFIX AND DEFINED ENV{QX_WINDOWS_PREFIX})
    set(QX_WINDOWS_PREFIX $ENV{QX_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QX_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QX_WINDOWS_TRIPLE})
if(QX_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${QX_WINDOWS_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH ${QX_WINDOWS_PREFIX})
    set(ENV{PKG_CONFIG_LIBDIR} ${QX_WINDOWS_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the test programs under Wine's 64-bit loader, through a
# launcher that reports a program Wine could not start.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/test_launcher.sh)
