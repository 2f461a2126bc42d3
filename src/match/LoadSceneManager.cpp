/*
 * Hands the given scene name unchanged to the scene manager and lists the method so it can be
 * called by name.
 */
#include "match/LoadSceneManager.h"

#include "platform/app.h"

namespace scramble {

void LoadSceneManager::LoadSceneName(std::string scenename) {
  SceneManager::LoadScene(scenename);
}

const MethodTable* LoadSceneManager::Methods() const {
  static const MethodTable table =
      MethodTable::Of<LoadSceneManager>().Invokable("LoadSceneName", &LoadSceneManager::LoadSceneName);
  return &table;
}

}  // namespace scramble
