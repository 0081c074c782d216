# Cross-builds the engine and its tests for 64-bit Windows with mingw-w64.
# The posix-threads flavour of the compiler: with the win32 one std::thread,
# std::mutex and std::condition_variable do not compile. Everything links
# statically, so an executable imports only system DLLs. Tests run under Wine.
#
# TARN_WINDOWS_PREFIXES: the folders scripts/windows-deps.sh built the
# libraries into (bzip2, libsodium, libzstd, liblzma, GoogleTest), separated by ";".
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARN_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TARN_MINGW_HOST}-windres)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The standard semaphores, and with them the wait of a stop callback for one
# running on another thread, on the system's semaphores: GCC 12's own wait
# without a futex can miss its wake-up, and a download thread then hung for
# good in ~stop_callback (about one run in fifty of a test under Wine).
set(CMAKE_CXX_FLAGS_INIT "-D_GLIBCXX_USE_POSIX_SEMAPHORE=1")

# Carried into try_compile projects too, which see only the cache.
set(TARN_WINDOWS_PREFIXES "${TARN_WINDOWS_PREFIXES}" CACHE STRING
    "Cross-built library prefixes, from scripts/windows-deps.sh")
set(CMAKE_FIND_ROOT_PATH /usr/${TARN_MINGW_HOST} ${TARN_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and test discovery start the programs through Wine, in a prefix of
# the build's own (made on first use, then kept with the build).
find_program(TARN_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
    ${CMAKE_BINARY_DIR}/wine-prefix)
