# The game: one library over the subsystem folders (match, avatar, maps, ...). The subsystems
# call each other both ways (the round rules and the avatar's death handler, say), so they
# form one target; what keeps them honest is that they see platform/ and each other only,
# never runtime/ or net/.
set(game_sources)
foreach(folder IN LISTS SCRAMBLE_GAME_FOLDERS)
  file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  list(APPEND game_sources ${folder_sources})
endforeach()
if(game_sources)
  add_library(scramble_game STATIC ${game_sources})
  scramble_layer_includes(scramble_game platform ${SCRAMBLE_GAME_FOLDERS})
  target_link_libraries(scramble_game PUBLIC scramble_platform scramble_platform_data)
endif()
