/*
 * Runs one piece of window content from set-up through a frame loop to teardown. Between frames
 * the GLFW callbacks gather input in a WindowInput, reached through the window's user pointer; key
 * presses and characters go straight to the interface or the world, while mouse clicks and wheel
 * turns wait for the next frame. Each frame polls events, advances the session, draws the 3D scene
 * and then the interface over it, and fills one FrameRecord that a screenshot is saved with. Calls
 * on the shown world need a World::Scope around them, so the callbacks and the loop each open
 * their own. Teardown order matters, because the renderer and the ImGui backends need the OpenGL
 * context that goes with the window.
 */
#include "client/ClientApp.h"

#include "client/KeyboardMouse.h"
#include "client/SceneRenderer.h"
#include "client/Screenshot.h"
#include "client/SoundDevice.h"
#include "client/UiPainter.h"
#include "menus/Shop.h"
#include "platform/room.h"
#include "platform/ui.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

namespace scramble::client {

namespace {
/// The most a closing window waits for the game's last requests.
constexpr double kCloseWaitSeconds = 0.5;
}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so a difference of two readings does not go negative when the system time
// is set back.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

/// What the window's callbacks gather between frames.
struct WindowInput {
  // Shared because TouchControls is handed the same object as an input source; RunWindow takes it
  // out again before the session closes.
  std::shared_ptr<KeyboardMouse> keys = std::make_shared<KeyboardMouse>();
  World* world = nullptr;  // the world the person plays in; null while they only look
  // Receives keys and look movements while `world` is null.
  WindowContent* content = nullptr;
  UiPainter* ui = nullptr;
  // Both edges stay set until a frame has copied them, so a click that starts and ends between two
  // frames still arrives as a press and a release. `down` is the state at the last event.
  bool pressed = false;
  bool released = false;
  bool down = false;
  double wheel = 0;  // notches since the last frame
  bool secondaryDown = false;
  double cursorX = 0, cursorY = 0;
};

// The user pointer must be set before a callback can fire; RunWindow sets it just before it
// installs them.
WindowInput& InputOf(GLFWwindow* window) { return *static_cast<WindowInput*>(glfwGetWindowUserPointer(window)); }

// The held-key state in `keys` sees each event, releases included. After that the key goes to the
// content when there is no world, or else first to a focused interface field and then to the
// immediate-mode interface.
void OnKey(GLFWwindow* window, int key, int, int action, int mods) {
  WindowInput& in = InputOf(window);
  in.keys->OnKey(key, action);
  if (!in.world) {
    if (in.content) in.content->OnKey(key, action, (mods & GLFW_MOD_SHIFT) != 0);
    return;
  }
  if (action == GLFW_RELEASE) return;
  World::Scope scope(*in.world);
  const KeyCode code = KeyFromGlfw(key);
  const bool editing = code == KeyCode::Backspace || code == KeyCode::Return || code == KeyCode::Escape;
  // A field that takes the key ends its journey here, so the Return that finishes an entry does
  // not also reach the game's own handlers.
  if (editing && in.ui->EditKey(code)) return;
  // Holding Backspace goes on deleting, while other held keys count as one press.
  if (action == GLFW_REPEAT && code != KeyCode::Backspace) return;
  // Printable keys reach the immediate-mode interface with their character (OnChar).
  const bool printable = (key >= GLFW_KEY_SPACE && key <= GLFW_KEY_GRAVE_ACCENT);
  if (!printable && code != KeyCode::None) GuiInput::KeyDown(code);
}

// Encodes the character as UTF-8 for the interface's text field; if no field takes it, it goes to
// the immediate-mode interface as a key with its character. For example é, U+00E9, becomes the two
// bytes 0xC3 0xA9.
void OnChar(GLFWwindow* window, unsigned int codepoint) {
  WindowInput& in = InputOf(window);
  if (!in.world) return;
  World::Scope scope(*in.world);
  std::string utf8;
  const char32_t c = codepoint;
  if (c < 0x80) utf8 += static_cast<char>(c);
  else if (c < 0x800) utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  else if (c < 0x10000) utf8 += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  else utf8 += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  if (in.ui->Type(utf8)) return;
  // Letters map to the same key in either case: 'c' and 'C' both give A + 2. Characters outside
  // the letters, digits and space go on with KeyCode::None, so their text is not lost.
  KeyCode key = KeyCode::None;
  if (c >= 'a' && c <= 'z') key = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + static_cast<int>(c - 'a'));
  else if (c >= 'A' && c <= 'Z') key = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + static_cast<int>(c - 'A'));
  else if (c >= '0' && c <= '9') key = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + static_cast<int>(c - '0'));
  else if (c == ' ') key = KeyCode::Space;
  GuiInput::KeyDown(key, c);
}

void OnMouseButton(GLFWwindow* window, int button, int action, int) {
  WindowInput& in = InputOf(window);
  in.keys->OnMouseButton(button, action == GLFW_PRESS);
  if (button == GLFW_MOUSE_BUTTON_RIGHT) in.secondaryDown = action == GLFW_PRESS;
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  if (action == GLFW_PRESS) {
    in.pressed = true;
    in.down = true;
  } else {
    in.released = true;
    in.down = false;
  }
}

void OnCursor(GLFWwindow* window, double x, double y) {
  WindowInput& in = InputOf(window);
  in.keys->OnMouseMove(x, y);
  // The stored position is updated after this call, so the content gets the movement since the
  // previous cursor event. Only a drag with the right button held turns the view.
  if (!in.world && in.content && in.secondaryDown) in.content->OnLook(x - in.cursorX, y - in.cursorY);
  in.cursorX = x;
  in.cursorY = y;
}

// Adds up, since several scroll events can arrive before one frame reads them.
void OnScroll(GLFWwindow* window, double, double y) { InputOf(window).wheel += y; }

// Totals in seconds for one scene, divided by `frames` only when printed. `scene` and `ui` are
// parts of `draw`, and `collect` is a part of `scene`, so the columns must not be added together.
struct Cost {
  double game = 0, draw = 0, frame = 0, scene = 0, ui = 0, collect = 0;
  long frames = 0;
};

// Replaces each byte that is not a letter or digit, so "Round 1" becomes "Round_1". The cast is
// needed because std::isalnum is undefined for negative char values.
std::string FileSafe(std::string s) {
  for (char& c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return s;
}

}  // namespace

int RunClient(const ClientOptions& options) {
  const SessionOptions session = options.session;
  WindowOptions window = options.window;
  window.vsync = !session.autopilot;  // the autopilot plays as fast as the window draws
  // RunWindow calls the factory before it returns, so capturing the local `session` by reference
  // holds. A failed GameSession reports through `error`; returning null then makes RunWindow exit
  // with code 2.
  return RunWindow(window, [&session](std::string& error) -> std::unique_ptr<WindowContent> {
    auto content = std::make_unique<GameSession>(session, error);
    if (!error.empty()) return nullptr;
    return content;
  });
}

// Exit code 1 means that the window or the scene renderer could not be made, and 2 that the
// content could not. Each early return undoes just what has been set up so far.
int RunWindow(const WindowOptions& options, const std::function<std::unique_ptr<WindowContent>(std::string& error)>& make) {
  glfwSetErrorCallback([](int, const char* text) { std::fprintf(stderr, "scramble: window: %s\n", text); });
  if (!glfwInit()) {
    std::fprintf(stderr, "scramble: cannot open a window (no display?)\n");
    return 1;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, options.hidden ? GLFW_FALSE : GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(options.width, options.height, "Scramble", nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "scramble: cannot make an OpenGL 3.3 window\n");
    glfwTerminate();
    return 1;
  }
  // The context has to be current before the swap interval is set and before the content or a
  // renderer makes any OpenGL call.
  glfwMakeContextCurrent(window);
  glfwSwapInterval(options.vsync ? 1 : 0);
  std::string error;
  std::unique_ptr<WindowContent> session = make(error);
  if (!session) {
    std::fprintf(stderr, "scramble: %s\n", error.c_str());
    glfwDestroyWindow(window);
    glfwTerminate();
    return 2;
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // Keeps ImGui from writing its window layout to a file in the working directory.
  ImGui::GetIO().IniFilename = nullptr;
  int exitCode = 0;
  {
    // The painter, the sound device and the input live in this inner block, so they are destroyed
    // before ImGui's context and the window are.
    UiPainter ui;
    // The false keeps ImGui from installing its own GLFW callbacks; the ones set below take that
    // place.
    ImGui_ImplGlfw_InitForOpenGL(window, false);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    std::unique_ptr<SceneRenderer> scene;
    // A failure here leaves `scene` null, which skips the frame loop but still runs the whole
    // teardown.
    try {
      scene = std::make_unique<SceneRenderer>();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "scramble: %s\n", e.what());
      exitCode = 1;
    }
    std::unique_ptr<SoundDevice> sound;
    if (!options.mute) sound = std::make_unique<SoundDevice>();

    // The window keeps this object's address, so it must outlive the last event poll.
    WindowInput input;
    const bool playable = session->playable();
    input.world = playable ? &session->shown() : nullptr;
    input.content = session.get();
    input.ui = &ui;
    glfwSetWindowUserPointer(window, &input);
    glfwSetKeyCallback(window, OnKey);
    glfwSetCharCallback(window, OnChar);
    glfwSetMouseButtonCallback(window, OnMouseButton);
    glfwSetCursorPosCallback(window, OnCursor);
    glfwSetScrollCallback(window, OnScroll);
    if (playable) {
      // The source is registered with the shown world current, and removed under the same kind of
      // scope after the loop.
      World::Scope scope(session->shown());
      TouchControls::AddSource(input.keys);
      input.keys->typingFocused = [] { return UiPainter::TypingFocused(); };
    }
    if (!options.screenshotDir.empty()) std::filesystem::create_directories(options.screenshotDir);

    std::string lastScene;
    // A negative `sceneShotAt` means that no scene screenshot is pending. `nextShot` starts at 0,
    // so the first frame drawn takes a picture when a directory is given.
    double sceneSince = 0, nextShot = 0, sceneShotAt = -1;
    int shots = 0;
    bool resultsSeen = false;
    bool advertShown = false;
    bool inRoom = false;
    // Stays -1 until a frame has counted the skins.
    int skinsUnlocked = -1;
    std::string lastView;
    std::map<std::string, Cost> costs;
    FrameRecord record;
    Clock::time_point last = Clock::now();

    while (scene && !glfwWindowShouldClose(window) && !session->quitRequested()) {
      const Clock::time_point frameStart = Clock::now();
      glfwPollEvents();
      if (glfwJoystickIsGamepad(GLFW_JOYSTICK_1)) {
        GLFWgamepadstate pad;
        if (glfwGetGamepadState(GLFW_JOYSTICK_1, &pad)) input.keys->SetGamepad(pad.axes, pad.buttons);
      } else {
        // Clears the pad's state once it is unplugged, so a stick or button held at that moment
        // does not stay held.
        input.keys->ClearGamepad();
      }
      const double real = Seconds(frameStart - last);
      last = frameStart;

      session->Advance(real);
      const Clock::time_point gameDone = Clock::now();

      // Asked for again after Advance and kept to the end of the iteration, since the drawing and
      // the calls on Screen, Cursor and Room below work on the current world.
      World::Scope scope(session->shown());
      int fbw = 0, fbh = 0, ww = 0, wh = 0;
      glfwGetFramebufferSize(window, &fbw, &fbh);
      glfwGetWindowSize(window, &ww, &wh);
      if (fbw < 1 || fbh < 1) continue;  // minimised
      // The view, and beside it what the content draws there.
      const int beside = std::clamp(session->besideWidth(fbw), 0, fbw - 1);
      const int viewWidth = fbw - beside;
      // The game is told the size of its view alone, so its layout leaves out the strip beside it.
      // The clamp above keeps the view at least one pixel wide.
      if (Screen::width() != viewWidth || Screen::height() != fbh) Screen::SetResolution(viewWidth, fbh);

      // The cursor as the game asks (free while only looking).
      const bool locked = playable && Cursor::lockState() == CursorLockMode::Locked;
      glfwSetInputMode(window, GLFW_CURSOR, locked ? GLFW_CURSOR_DISABLED : !playable || Cursor::visible() ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
      input.keys->SetLookLocked(locked);

      double mx = -1, my = -1;
      glfwGetCursorPos(window, &mx, &my);
      PointerState pointer;
      // GLFW gives the cursor in window coordinates while the interface works in framebuffer
      // pixels. With a window 1280 wide and a framebuffer 2560 wide the factor is 2, and x = 100
      // becomes 200.
      const float sx = ww > 0 ? static_cast<float>(fbw) / static_cast<float>(ww) : 1;
      const float sy = wh > 0 ? static_cast<float>(fbh) / static_cast<float>(wh) : 1;
      // A locked cursor has no place on the screen, so it is put outside the view, where it hovers
      // over nothing.
      pointer.position = locked ? Vector2(-1, -1) : Vector2(static_cast<float>(mx) * sx, static_cast<float>(my) * sy);
      pointer.pressed = input.pressed;
      pointer.released = input.released;
      pointer.down = input.down;
      pointer.wheel = static_cast<float>(input.wheel);
      // Each click and wheel turn is handed to one frame only.
      input.pressed = input.released = false;
      input.wheel = 0;
      if (!playable) pointer = PointerState{};  // a watcher's clicks operate nobody's interface

      const std::string sceneName = session->scene();
      const double now = session->time();
      // Cleared first, then filled by the scene, the interface and the strip beside the view, so
      // it describes this frame alone.
      record.Clear();
      record.scene = sceneName;
      record.frame = World::Current().frameCount();
      record.time = now;
      record.width = fbw;
      record.height = fbh;
      record.view = session->viewName();

      // The two backends start their frame before ImGui::NewFrame, which reads the display size
      // and time they set.
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplGlfw_NewFrame();
      ImGui::NewFrame();
      const Clock::time_point drawStart = Clock::now();
      scene->SetViewPoint(session->viewPoint());
      scene->Draw(viewWidth, fbh, record);
      const Clock::time_point sceneDone = Clock::now();
      // The interface gets at the scene through these functions. It is drawn after the scene, so
      // it asks a renderer that already has this frame's view point.
      WorldView view;
      view.project = [&scene](const Vector3& p) { return scene->Project(p); };
      view.cameraPosition = scene->cameraPosition();
      view.picture = [&scene](const std::string& sprite, float aspect) { return scene->MapPicture(sprite, aspect); };
      ui.Draw(viewWidth, fbh, pointer, view, record);
      if (beside > 0) {
        session->DrawBeside(*ImGui::GetForegroundDrawList(), static_cast<float>(viewWidth), static_cast<float>(beside),
                            static_cast<float>(fbh), record);
      }
      if (const Shop* shop = FindObjectOfType<Shop>()) {
        // Counted afresh while a Shop exists; in other scenes the record keeps the value Clear
        // gave it.
        record.skinsUnlocked = 0;
        for (std::size_t id = 0; id < shop->skins.size(); ++id) record.skinsUnlocked += Shop::IsUnlocked(static_cast<int>(id)) ? 1 : 0;
      }
      const Clock::time_point uiDone = Clock::now();
      ImGui::Render();
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      const Clock::time_point drawn = Clock::now();
      if (sound) sound->Update(scene->cameraPosition());

      // Screenshots: shortly after each scene change, then every few seconds.
      if (sceneName != lastScene) {
        // The first results scene is over (the player went on to a round or back to the lobby).
        if (options.quitAfterResults && lastScene == "Eliminated") break;
        lastScene = sceneName;
        sceneSince = now;
        // Half a second lets the new scene settle: a change at 12.0 is pictured at the first frame
        // from 12.5 on.
        sceneShotAt = now + 0.5;
        if (sceneName == "Eliminated") resultsSeen = true;
      }
      // And when an advert comes or goes, and when a skin is unlocked.
      // And when the view changes to another peer or camera.
      const bool event = record.advert != advertShown || (record.skinsUnlocked > skinsUnlocked && skinsUnlocked >= 0) ||
                         record.view != lastView;
      lastView = record.view;
      advertShown = record.advert;
      // Half a second into a room, when its panel has filled in.
      if (const bool nowInRoom = Room::InRoom(); nowInRoom != inRoom) {
        inRoom = nowInRoom;
        // A scene screenshot that is already pending is left at its time.
        if (inRoom && sceneShotAt < 0) sceneShotAt = now + 0.5;
      }
      // Frames without a Shop keep the last known count. Going from -1 to 3 is therefore a first
      // count and no event, while 3 to 4 counts as an unlocking.
      if (record.skinsUnlocked >= 0) skinsUnlocked = record.skinsUnlocked;
      if (!options.screenshotDir.empty() && (event || now >= nextShot || (sceneShotAt >= 0 && now >= sceneShotAt))) {
        // Only a picture taken at or after the pending time settles it; an earlier one leaves it
        // pending.
        if (sceneShotAt >= 0 && now >= sceneShotAt) sceneShotAt = -1;
        // Any picture restarts the interval, so an event's screenshot puts off the next regular
        // one.
        nextShot = now + options.screenshotEvery;
        char name[64];
        // The running number keeps the files in order and apart: the third picture of "Round 1" is
        // "0002-Round_1".
        std::snprintf(name, sizeof name, "%04d-%s", shots++, FileSafe(sceneName).c_str());
        std::string failure;
        // Must come before the buffers are swapped, because the back buffer's contents are
        // undefined afterwards.
        if (!SaveScreenshot((std::filesystem::path(options.screenshotDir) / name).string(), fbw, fbh, record, failure)) {
          std::fprintf(stderr, "scramble: %s\n", failure.c_str());
        }
      }

      glfwSwapBuffers(window);
      if (options.stats) {
        // Waits for the GPU so that the frame time includes its work. This stalls the pipeline, so
        // it is done only for the statistics.
        glFinish();
        Cost& c = costs[sceneName];
        c.game += Seconds(gameDone - frameStart);
        c.draw += Seconds(drawn - gameDone);
        c.scene += Seconds(sceneDone - drawStart);
        c.collect += scene->collectSeconds();
        c.ui += Seconds(uiDone - sceneDone);
        c.frame += Seconds(Clock::now() - frameStart);
        ++c.frames;
      }
      // Eight seconds of the session's clock leave room for the results scene's own screenshot.
      if (options.quitAfterResults && resultsSeen && sceneName == "Eliminated" && now - sceneSince > 8) break;
      if (options.quitAfter > 0 && now >= options.quitAfter) break;
    }

    if (options.stats) {
      std::printf("frame cost per scene, ms per frame: game = one frame of every peer's world; draw = draw\n"
                  "submission (scene = 3D, of which collect = finding and placing what to draw; ui = interface\n"
                  "layout and widgets; the rest ImGui); frame = all, waiting for the GPU included\n");
      for (const auto& [name, c] : costs) {
        const double n = static_cast<double>(std::max(c.frames, 1L));
        std::printf("  %-12s frames %6ld  game %7.2f  draw %6.2f (scene %6.2f, collect %5.2f, ui %5.2f)  frame %7.2f\n",
                    name.c_str(), c.frames, 1000 * c.game / n, 1000 * c.draw / n, 1000 * c.scene / n,
                    1000 * c.collect / n, 1000 * c.ui / n, 1000 * c.frame / n);
      }
    }
    if (playable) {
      World::Scope scope(session->shown());
      TouchControls::RemoveSource(input.keys.get());
    }
    // Quit or a closed window: what the game sends on leaving ("offline") gets a moment to go.
    session->Close(kCloseWaitSeconds);
    // The renderer and the backend are released while the context is still current. The ImGui
    // backends must shut down before DestroyContext, below.
    scene.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
  }
  ImGui::DestroyContext();
  // The content goes before the window, the reverse of the order in which they were made.
  session.reset();
  glfwDestroyWindow(window);
  glfwTerminate();
  return exitCode;
}

}  // namespace scramble::client
