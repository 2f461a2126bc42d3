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

# The static libraries of the layers in link order: users before what they use (a static
# library's undefined symbols are looked up only in the libraries after it). The one list for
# every target that links several layers.
set(SCRAMBLE_LINK_ORDER scramble_sim scramble_bots scramble_content scramble_game scramble_net scramble_runtime
    scramble_backend)

#   scramble_layer_libs(<out-var> [FROM <library>])
# The layer libraries that exist, in link order, from <library> on (all without FROM).
function(scramble_layer_libs out)
  cmake_parse_arguments(ARG "" "FROM" "" ${ARGN})
  set(libs)
  set(taking TRUE)
  if(ARG_FROM)
    set(taking FALSE)
  endif()
  foreach(lib IN LISTS SCRAMBLE_LINK_ORDER)
    if(lib STREQUAL "${ARG_FROM}")
      set(taking TRUE)
    endif()
    if(taking AND TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
