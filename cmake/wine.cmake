# cmake/wine.cmake: runs the Windows test executables under Wine, so the mingw build's suites
# register with CTest as the Linux ones do (discovery and every test go through the emulator).
find_program(ZV_WINE NAMES wine REQUIRED)

# A prefix of the build's own, created on first use, so tests never touch the user's ~/.wine and
# a fresh build starts from a clean registry. No display is needed: the emulator drops DISPLAY,
# and the Mono and Gecko installers (which would ask to download) are disabled.
set(ZV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env -u DISPLAY -u WAYLAND_DISPLAY
    WINEPREFIX=${ZV_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    ${ZV_WINE})

# Paths handed to the Windows programs: Wine shows the Unix root as drive Z:. Forward slashes
# are kept (Win32 takes them), so the path can go into a C string literal as it is.
function(zv_wine_path out unix_path)
  set(${out} "Z:${unix_path}" PARENT_SCOPE)
endfunction()
