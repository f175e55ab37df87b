# cmake/wine.cmake: runs the Windows test executables under Wine, so the mingw build's suites
# register with CTest as the Linux ones do (discovery and every test go through the emulator).
find_program(ZV_WINE NAMES wine REQUIRED)

# A prefix of the build's own, created on first use, so tests never touch the user's ~/.wine and
# a fresh build starts from a clean registry; cmake/wine-run.sh sets up the rest.
set(ZV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR env ZV_WINE=${ZV_WINE} ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh
    ${ZV_WINEPREFIX})

# The prefix is made at build time and the build waits until Wine has finished setting it up:
# a fresh prefix goes on starting services after its first program ends, and tests started in
# parallel meanwhile could crash at start-up.
find_program(ZV_WINESERVER NAMES wineserver REQUIRED)
add_custom_command(OUTPUT ${ZV_WINEPREFIX}/zv-prefix-ready
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${ZV_WINEPREFIX} wineboot.exe --init
  COMMAND env WINEPREFIX=${ZV_WINEPREFIX} ${ZV_WINESERVER} --wait
  COMMAND ${CMAKE_COMMAND} -E touch ${ZV_WINEPREFIX}/zv-prefix-ready
  COMMENT "Creating the Wine prefix for the tests"
  VERBATIM)
add_custom_target(zv_wine_prefix ALL DEPENDS ${ZV_WINEPREFIX}/zv-prefix-ready)

# Paths handed to the Windows programs: Wine shows the Unix root as drive Z:. Forward slashes
# are kept (Win32 takes them), so the path can go into a C string literal as it is.
function(zv_wine_path out unix_path)
  set(${out} "Z:${unix_path}" PARENT_SCOPE)
endfunction()

# zv_wine_register_server(TARGET): registers the in-process COM server TARGET in the build's
# prefix with regsvr32 after every build of it, before the suites that create its classes run.
# Sets ZV_REGISTERED_<TARGET> in the caller to the target that does it.
function(zv_wine_register_server target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/zv-registered-${target})
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${ZV_WINEPREFIX} regsvr32.exe /s
            Z:$<TARGET_FILE:${target}>
    COMMAND env WINEPREFIX=${ZV_WINEPREFIX} ${ZV_WINESERVER} --wait
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target}
    COMMENT "Registering ${target} in the Wine prefix of the tests"
    VERBATIM)
  add_custom_target(zv_register_${target} ALL DEPENDS ${stamp})
  add_dependencies(zv_register_${target} zv_wine_prefix)
  set(ZV_REGISTERED_${target} zv_register_${target} PARENT_SCOPE)
endfunction()
