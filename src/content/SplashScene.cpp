#include "content/SplashScene.h"

namespace scramble::content {

namespace {
/// Moves on to the lobby in the first frame.
class SplashLoader : public Component {
 public:
  void Start() override { SceneManager::LoadScene("MainScene"); }
};
}  // namespace

void AddSplashScene(Content& content) {
  content.AddScene("Splash", [] { Object::Create("Splash").AddComponent<SplashLoader>(); });
}

}  // namespace scramble::content
