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
function(zv_wine_make_prefix prefix target)
  add_custom_command(OUTPUT ${prefix}/zv-prefix-ready
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${prefix} wineboot.exe --init
    COMMAND env WINEPREFIX=${prefix} ${ZV_WINESERVER} --wait
    COMMAND ${CMAKE_COMMAND} -E touch ${prefix}/zv-prefix-ready
    COMMENT "Creating the Wine prefix ${prefix}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${prefix}/zv-prefix-ready)
endfunction()
zv_wine_make_prefix(${ZV_WINEPREFIX} zv_wine_prefix)

# A second prefix where "Outlook.Application" is the local server (outlook-standin.exe): a prefix
# has one class registry and one running object table, as a Windows desktop has, and the in-process
# suites must never attach to a server running there. Its tests take turns
# (ZV_LOCAL_SERVER_PROPERTIES; ZV_LOCAL_SERVER_EMULATOR runs them there): a running server is shared by every process of the prefix, and it
# serves the stores named in the environment of the test that started it.
set(ZV_WINEPREFIX_LOCAL ${CMAKE_BINARY_DIR}/wineprefix-local)
zv_wine_make_prefix(${ZV_WINEPREFIX_LOCAL} zv_wine_prefix_local)
set(ZV_LOCAL_SERVER_EMULATOR env ZV_WINE=${ZV_WINE} ZV_WINE_LOCAL_SERVER=outlook-standin.exe
    ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${ZV_WINEPREFIX_LOCAL})
set(ZV_LOCAL_SERVER_PROPERTIES RESOURCE_LOCK zv_wineprefix_local)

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

# zv_wine_register_local_server(TARGET): registers the local COM server TARGET (an .exe taking
# /regserver) in the local server's prefix after every build of it. Sets
# ZV_REGISTERED_LOCAL_<TARGET> in the caller to the target that does it.
function(zv_wine_register_local_server target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/zv-registered-local-${target})
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${ZV_WINEPREFIX_LOCAL}
            Z:$<TARGET_FILE:${target}> /regserver
    COMMAND env WINEPREFIX=${ZV_WINEPREFIX_LOCAL} ${ZV_WINESERVER} --wait
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target}
    COMMENT "Registering ${target} as a local server in the Wine prefix of its tests"
    VERBATIM)
  add_custom_target(zv_register_local_${target} ALL DEPENDS ${stamp})
  add_dependencies(zv_register_local_${target} zv_wine_prefix_local)
  set(ZV_REGISTERED_LOCAL_${target} zv_register_local_${target} PARENT_SCOPE)
endfunction()
