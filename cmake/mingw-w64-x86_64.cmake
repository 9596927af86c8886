# Cross-compiles for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DwxWidgets_CONFIG_EXECUTABLE=$P8_WXMSW_CONFIG \
#         "-DCMAKE_FIND_ROOT_PATH=$P8_WXMSW_PREFIX;$P8_GTEST_WINDOWS_PREFIX"
# tools/setup/windows.sh builds both prefixes. The wx one must be a find root as well:
# FindwxWidgets checks each -l library from wx-config with find_library, which looks only
# under the roots. Tests run under Wine through CMAKE_CROSSCOMPILING_EMULATOR, so ctest and
# gtest_discover_tests work unchanged.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(P8_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix-thread flavour: GCC 12's win32 flavour has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${P8_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${P8_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${P8_MINGW_TRIPLE}-windres)
# The host's pkg-config would hand Linux libraries (GTK) to a Windows link.
find_program(PKG_CONFIG_EXECUTABLE ${P8_MINGW_TRIPLE}-pkg-config)

# Libraries, headers and packages come from the mingw sysroot plus whatever prefixes the
# caller passes in CMAKE_FIND_ROOT_PATH; programs (wx-config, wine) from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${P8_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe that runs on a bare Windows: libgcc, libstdc++ and winpthread linked in, so only
# system DLLs are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Debian's /usr/bin/wine picks wine64 when wine32 is absent; WINEPREFIX and WINEDEBUG come
# from the caller's environment. The wrapper hands the output on through a file (see there).
find_program(P8_WINE_EXECUTABLE NAMES wine wine64)
if(P8_WINE_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh ${P8_WINE_EXECUTABLE})
endif()
