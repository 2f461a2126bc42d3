/*
 * Builds the results scene: a camera that drifts in, the cubes the players are shown on, and two
 * full-size screens over them. Most of the work is filling in the fields of one results handler,
 * which gets its sounds, colours, cubes, texts and holder template from here. The results screen
 * starts visible and the winner screen hidden. Skin names are passed in skin-id order, so a
 * player's id can pick the model.
 */
#include "content/EliminatedScene.h"

#include "content/OnlineScreens.h"

#include "avatar/PreGameCamera.h"
#include "content/AdvertPlacements.h"
#include "content/SceneExtras.h"
#include "content/Skins.h"
#include "content/UiKit.h"
#include "match/EliminatedHandler.h"
#include "platform/audio.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace scramble::content {

namespace {

constexpr int kCubes = 30;
constexpr float kCubeSpacing = 1.6f;

/// The holder placed on a cube: a name label above, the skin model is added as a child.
Template HolderTemplate() {
  // The label starts empty and is the holder's first child; a skin model added later comes after
  // it.
  return Template("CharacterHolder", [](Object& root) {
    Object& label = Object::Create("Name", &root);
    label.SetLocalPosition({0, 3.2f, 0});
    label.AddComponent<Text>("").fontSize = 20;
  });
}

// Column 7 is the middle of a row, at x = 0. Cube 0 stands at x = -11.2 and cube 14 at 11.2; cube
// 15 starts the back row at x = -11.2, z = 2.5. The 15 in the two lines below must stay the same
// number, and the 7 must stay its middle.
Object& Cube(Object& row, int i) {
  Object& cube = Object::Create("Cube" + std::to_string(i), &row);
  // Two rows of fifteen, facing the camera.
  const int column = i % 15;
  const int line = i / 15;
  cube.SetLocalPosition({(column - 7) * kCubeSpacing, 0, line * 2.5f});
  auto& renderer = cube.AddComponent<MeshRenderer>();
  renderer.SetShape(MeshShape::Box);
  renderer.material().name = "ResultCube";
  renderer.material().color = Color{0.8f, 0.8f, 0.8f, 1};
  Object& smoke = Object::Create("Smoke", &cube);
  smoke.SetLocalPosition({0, 1, 0});
  auto& particles = smoke.AddComponent<ParticleSystem>();
  particles.duration = 1.5f;
  particles.startColor = Color{0.7f, 0.7f, 0.7f, 0.8f};
  return cube;
}

void BuildResults() {
  Object& o = Object::Create("EliminatedHandler");
  // The two sounds sit on separate objects, each with its own source and clip, so neither replaces
  // the other. The handler's field gets the child's source, the Pop sound, not the one on its own
  // object.
  o.AddComponent<AudioSource>().SetClip(AudioClip{"Smoke", 1.2f});
  auto& handler = o.AddComponent<EliminatedHandler>();
  Object& place = Object::Create("PlaceSound", &o);
  place.AddComponent<AudioSource>().SetClip(AudioClip{"Pop", 0.3f});
  handler.aSource = place.GetComponent<AudioSource>();
  handler.charTemplate = HolderTemplate();
  handler.colSuccess = Color{0.2f, 0.85f, 0.3f, 1};
  handler.colFail = Color{0.9f, 0.2f, 0.2f, 1};
  handler.resourceFolderSkinNames = ResultSkinNames();

  Object& row = Object::Create("Cubes");
  // The list index equals the cube's number, so the front row is entered from left to right before
  // the back row.
  for (int i = 0; i < kCubes; ++i) handler.spawnCubes.emplace_back(&Cube(row, i));

  Object& canvas = Object::Create("Canvas");
  Fill(canvas);
  Object& results = Object::Create("ResultsScreen", &canvas);
  Fill(results);
  handler.eliminatedScene = &results;
  handler.remainingTxt = &Label(results, "RemainingText", "", 48);
  Place(handler.remainingTxt->object(), kTop, {520, 70}, {0, 20});
  Object& winner = Object::Create("WinnerScreen", &canvas);
  Fill(winner);
  winner.SetActive(false);
  handler.winnerScene = &winner;
  Text& winnerTitle = Label(winner, "WinnerTitle", "WINNER!", 64);
  winnerTitle.color = Color{1, 0.85f, 0.2f, 1};
  Place(winnerTitle.object(), kTop, {520, 84}, {0, 20});
  handler.winnerName = &Label(winner, "WinnerName", "", 40);
  Place(handler.winnerName->object(), kTop, {520, 56}, {0, 110});
  AddResultsAdverts(winner);
  AddResultsExtras(canvas);

  // Stands in front of the cubes, turned round to face the camera, and doubles what is put in it:
  // a 2-unit model appears 4 units tall. No reference to it is kept here, so its exact name, space
  // included, is the handle for finding it.
  Object& holder = Object::Create("character holder");
  holder.SetLocalPosition({0, 0, -4});
  holder.SetLocalEulerAngles({0, 180, 0});
  holder.SetLocalScale({2, 2, 2});

  // The winner's device reports the win through it.
  AddHighscoreService();
}

// The end pose is 1 unit lower, 3 units nearer and 3 degrees flatter than the start, a gentle move
// towards the cubes.
void BuildCamera() {
  Object& o = Object::Create("OverviewCamera");
  o.SetTag("MainCamera");
  o.SetLocalPosition({0, 6, -14});
  o.SetLocalEulerAngles({15, 0, 0});
  o.AddComponent<Camera>();
  auto& fly = o.AddComponent<PreGameCamera>();
  fly.endPos = {0, 5, -11};
  fly.endRot = {12, 0, 0};
  fly.speed = 0.2f;
  fly.secondPhase = false;
}

}  // namespace

// Copies the names into strings of their own, so the result doesn't depend on the views it was
// made from. Position in the list is the skin id; sorting or dropping entries would give players
// the wrong model.
std::vector<std::string> ResultSkinNames() {
  std::vector<std::string> names;
  for (std::string_view name : kSkinNames) names.emplace_back(name);
  return names;
}

void AddEliminatedScene(Content& content) {
  content.AddScene("Eliminated", [] {
    BuildCamera();
    BuildResults();
  });
}

}  // namespace scramble::content
