# Include roots per layer.
#
# Every target sees only the source folders of the layers it may depend on: a folder of
# symbolic links under the build tree is its include root. A header of a layer that the
# target may not use is simply not found, so a wrong-direction include fails the build.
#
#   scramble_layer_includes(<target> <folder>...)   e.g. (scramble_runtime platform runtime)

function(scramble_layer_includes target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PRIVATE ${root})
  endif()
endfunction()

# What each layer may include. Game folders see only the platform interfaces.
set(SCRAMBLE_GAME_FOLDERS match avatar maps obstacles chat menus online monetisation)
