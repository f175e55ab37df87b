# cmake/layers.cmake: the library folders of cmake/layers.txt, and each layer's include root: a
# folder of the build holding only a link to the layer's source folder, so that a target sees the
# folders of the layers it links and no others.

set(ZV_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/cmake/layers.txt)

# ZV_LAYER_FOLDERS: the layers that are folders of their own, lowest first.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt zv_layer_lines REGEX "^[a-z]")
set(ZV_LAYER_FOLDERS "")
foreach(line IN LISTS zv_layer_lines)
  string(REGEX REPLACE "[: ].*" "" layer "${line}")
  if(NOT layer MATCHES "/")
    list(APPEND ZV_LAYER_FOLDERS ${layer})
  endif()
endforeach()

# zv_layer_root(FOLDER): makes FOLDER's include root, ${ZV_LAYER_ROOTS}/FOLDER.
function(zv_layer_root folder)
  set(root ${ZV_LAYER_ROOTS}/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
endfunction()

# zv_layer(TARGET FOLDER): FOLDER's root on the include path of TARGET and of every target that
# links it.
function(zv_layer target folder)
  zv_layer_root(${folder})
  target_include_directories(${target} PUBLIC ${ZV_LAYER_ROOTS}/${folder})
endfunction()

# zv_layer_headers(TARGET FOLDER...): the roots of FOLDERs on TARGET's own include path, for a
# module compiled against those layers' headers without linking their code.
function(zv_layer_headers target)
  foreach(folder IN LISTS ARGN)
    zv_layer_root(${folder})
    target_include_directories(${target} PRIVATE ${ZV_LAYER_ROOTS}/${folder})
  endforeach()
endfunction()
