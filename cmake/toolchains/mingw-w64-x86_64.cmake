# SPDX-License-Identifier: ISC
# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix-thread flavour, which has
# std::thread and std::mutex). Everything the modules and test programs need from the compiler's
# runtime (libgcc, libstdc++, winpthread) is linked in statically, so they import nothing beyond
# the DLLs Windows itself ships.
#
#   cmake --preset windows   (CMakePresets.json)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRINMOOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRINMOOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRINMOOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRINMOOR_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${BRINMOOR_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${BRINMOOR_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

set(CMAKE_FIND_ROOT_PATH /usr/${BRINMOOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the linker take the archive form of libgcc, libstdc++ and winpthread for DLLs and
# executables alike; the Windows system libraries stay import libraries. No link time in the PE
# header: two builds of one commit give the same bytes.
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
endforeach()

# Test programs run under Wine when it is installed (ctest prefixes every test command with it).
find_program(BRINMOOR_WINE NAMES wine)
if(BRINMOOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRINMOOR_WINE})
endif()
