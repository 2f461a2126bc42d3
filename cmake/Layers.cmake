# Include roots per layer.
#
# Every target sees only the source folders of the layers it may depend on: a folder of
# symbolic links under the build tree is its include root. A header of a layer that the
# target may not use is simply not found, so a wrong-direction include fails the build.
#
#   scramble_layer_includes(<target> <folder>...)   e.g. (scramble_runtime platform runtime)
#
# A folder may be a subfolder ("net/wire"): the target then sees that subfolder of
# the layer and nothing else of it.

#
# The headers at the top of runtime/ (World.h, WorldImpl.h) are the engine's inside: only the
# runtime's own library sees them. Every other target that asks for "runtime" gets its
# subfolders (physics/, prefs/, ...) and not those headers; what outside code needs of a world
# is on platform/engine/World.h.

function(scramble_layer_includes target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    if(folder STREQUAL "runtime" AND NOT target STREQUAL "scramble_runtime")
      if(IS_SYMLINK ${root}/runtime)
        file(REMOVE ${root}/runtime)  # a tree configured before the inside was closed off
      endif()
      file(MAKE_DIRECTORY ${root}/runtime)
      file(GLOB parts LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/runtime/*)
      foreach(part IN LISTS parts)
        get_filename_component(name ${part} NAME)
        if(IS_DIRECTORY ${part} AND NOT EXISTS ${root}/runtime/${name})
          file(CREATE_LINK ${part} ${root}/runtime/${name} SYMBOLIC)
        endif()
      endforeach()
      continue()
    endif()
    if(NOT EXISTS ${root}/${folder})
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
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
set(SCRAMBLE_LINK_ORDER scramble_sim scramble_bots scramble_content scramble_game scramble_net
    scramble_room_server scramble_wire scramble_runtime scramble_backend scramble_platform_data
    scramble_common scramble_sqlite)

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

# The engine and the game: what an engine-free target must never link.
set(SCRAMBLE_ENGINE_LIBS scramble_runtime scramble_net scramble_game scramble_content scramble_bots
    scramble_sim scramble_client)

#   scramble_engine_free(<target>...)
# Fails the configure step when one of the targets links, directly or through any library it
# links, a library of SCRAMBLE_ENGINE_LIBS. The check runs once every folder has declared its
# targets and links (at the end of the top-level CMakeLists.txt).
function(scramble_engine_free)
  # A deferred call reads its arguments' variables when it runs: the names go in as text.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL scramble_check_engine_free ${ARGN})")
endfunction()

function(scramble_check_engine_free)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "scramble_engine_free: no target ${target}")
    endif()
    set(seen)
    set(queue ${target})
    set(via_${target} ${target})
    while(queue)
      list(POP_FRONT queue current)
      if(current IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(kind ${current} TYPE)
      set(links)
      if(NOT kind STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${current} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND links ${interface})
      endif()
      foreach(lib IN LISTS links)
        # $<LINK_ONLY:x> is still a link; "::@(directory)" entries only mark scopes.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(lib MATCHES "^::@" OR NOT TARGET ${lib})
          continue()
        endif()
        get_target_property(aliased ${lib} ALIASED_TARGET)
        if(aliased)
          set(lib ${aliased})
        endif()
        if(NOT DEFINED via_${lib})
          set(via_${lib} "${via_${current}} -> ${lib}")
        endif()
        if(lib IN_LIST SCRAMBLE_ENGINE_LIBS)
          message(FATAL_ERROR "${target} must not link the engine or the game, but links ${via_${lib}}")
        endif()
        list(APPEND queue ${lib})
      endforeach()
    endwhile()
  endforeach()
endfunction()
