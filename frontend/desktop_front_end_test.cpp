#include "frontend/desktop_front_end.h"

#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/scene.h"
#include "engine/testing/engine_fixture.h"
#include "frontend/sdl_system.h"

namespace quorvalle::frontend {
namespace {

using engine::Colour;
using engine::testing::ProbeDevice;
using ::testing::Contains;

// A decoded capture; points are given on the 1080x1920 canvas.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  Colour px(int x, int y) const {
    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2], 255};
  }
  Colour at(float cx, float cy) const {
    return px(int(cx * float(w) / 1080.f), int(cy * float(h) / 1920.f));
  }
  // How many pixels inside a canvas box match.
  template <class Pred>
  int count(engine::Rect box, Pred pred) const {
    int n = 0;
    for (int y = int(box.y * float(h) / 1920.f); y < int((box.y + box.h) * float(h) / 1920.f); ++y)
      for (int x = int(box.x * float(w) / 1080.f); x < int((box.x + box.w) * float(w) / 1080.f);
           ++x)
        if (pred(px(x, y))) ++n;
    return n;
  }
};

Shot decode(SDL_Surface* loaded) {
  Shot s;
  if (!loaded) return s;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) return s;
  s.w = rgb->w;
  s.h = rgb->h;
  s.rgb.resize(size_t(s.w) * size_t(s.h) * 3);
  for (int y = 0; y < s.h; ++y)
    std::memcpy(s.rgb.data() + size_t(y) * size_t(s.w) * 3,
                static_cast<uint8_t*>(rgb->pixels) + y * rgb->pitch, size_t(s.w) * 3);
  SDL_FreeSurface(rgb);
  return s;
}

Shot decode(const std::vector<uint8_t>& png) {
  return decode(IMG_Load_RW(SDL_RWFromConstMem(png.data(), int(png.size())), 1));
}

bool near(Colour a, Colour b, int tolerance = 12) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

MATCHER_P(Near, expected, "") {
  return near(arg, expected);
}

const Colour kBackground{0x20, 0x30, 0x40, 255};  // both test scenes' background panel

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CI has no display and no sound card.
    std::string error;
    sdl_ = SdlSystem::startOffscreenDummy(error);
    ASSERT_TRUE(sdl_) << error;
  }

  std::unique_ptr<DesktopFrontEnd> open(ProbeDevice& p, int w = 540, int h = 960) {
    FrontEndOptions o;
    o.offscreen = true;
    o.width = w;
    o.height = h;
    std::string error;
    auto fe = DesktopFrontEnd::open(*p.device, o, error);
    EXPECT_TRUE(fe) << error;
    return fe;
  }

  // Mouse and touch as SDL delivers them, in window coordinates.
  static void click(DesktopFrontEnd& fe, float x, float y) {
    mouse(fe, SDL_MOUSEBUTTONDOWN, x, y);
    mouse(fe, SDL_MOUSEBUTTONUP, x, y);
  }
  static void mouse(DesktopFrontEnd& fe, Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = int(x);
      e.motion.y = int(y);
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = int(x);
      e.button.y = int(y);
    }
    fe.handleEvent(e);
  }
  static void finger(DesktopFrontEnd& fe, Uint32 type, float nx, float ny) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = 7;
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    fe.handleEvent(e);
  }
  static void send(DesktopFrontEnd& fe, SDL_Event e) { fe.handleEvent(e); }
  static SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
  }
  static SDL_Event typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    return e;
  }
  static SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }

 private:
  std::unique_ptr<SdlSystem> sdl_;
};

// ---- drawing ----

TEST_F(FrontEndTest, ProbeSceneRendersOffscreenToAPngThatShowsEveryObject) {
  ProbeDevice p;
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  const auto file = std::filesystem::path(::testing::TempDir()) / "probe_screenshot.png";
  std::string error;
  ASSERT_TRUE(fe->saveScreenshot(file, error)) << error;
  const Shot s = decode(IMG_Load(file.string().c_str()));
  ASSERT_EQ(s.w, 540);
  ASSERT_EQ(s.h, 960);

  EXPECT_THAT(s.at(20, 1900), Near(kBackground));
  // The count button's own colour fills its box away from its label.
  EXPECT_THAT(s.at(110, 310), Near(Colour{0xff, 0x80, 0x00, 255}));
  EXPECT_THAT(s.at(490, 440), Near(Colour{0xff, 0x80, 0x00, 255}));
  // A button drawn where nothing should be: the hidden one is not drawn at all.
  EXPECT_THAT(s.at(800, 375), Near(kBackground));
  // The locked button is greyed: not the colour its enabled neighbour has.
  EXPECT_THAT(s.at(110, 510), Near(Colour{60, 110, 200, 255}));
  EXPECT_FALSE(near(s.at(610, 510), Colour{60, 110, 200, 255}, 30));

  auto white = [](Colour c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  auto red = [](Colour c) { return c.r > 180 && c.g < 90 && c.b < 90; };
  // The counter "0" is drawn in white, centred: ink in the middle of its box, none at its ends.
  EXPECT_GT(s.count({440, 40, 200, 100}, white), 20);
  EXPECT_EQ(s.count({40, 40, 300, 100}, white), 0);
  // "Probe <color=red>scene</color>": white and red ink in the title's box.
  EXPECT_GT(s.count({40, 140, 1000, 80}, white), 20);
  EXPECT_GT(s.count({40, 140, 1000, 80}, red), 20);
  // The label of the count button is white on orange.
  EXPECT_GT(s.count({100, 300, 400, 150}, white), 20);
  // flag:AU: the navy of the Australian flag.
  EXPECT_GT(
      s.count({600, 1100, 160, 110}, [](Colour c) { return c.b > 90 && c.r < 60 && c.g < 60; }),
      50);
  // The name field: white, with its placeholder in grey ink.
  EXPECT_THAT(s.at(110, 1310), Near(Colour{255, 255, 255, 255}));
  EXPECT_GT(
      s.count({100, 1300, 600, 100}, [](Colour c) { return c.r < 200 && c.r > 60 && c.r == c.g; }),
      10);
}

TEST_F(FrontEndTest, AWindowOpenedFirstShowsTheLoadingFrameThenTheFrontEndDrawsOnIt) {
  FrontEndOptions o;
  o.offscreen = true;
  std::string error;
  auto window = DesktopWindow::open(o, error);
  ASSERT_TRUE(window) << error;
  window->showLoading();
  SDL_Surface* target = window->target();
  const auto pixel = [target](int x, int y) {
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<Uint32*>(target->pixels)[y * target->pitch / 4 + x], target->format, &r,
               &g, &b);
    return Colour{r, g, b, 255};
  };
  EXPECT_THAT(pixel(270, 480), Near(kLoadingColour));
  EXPECT_THAT(pixel(0, 0), Near(kLoadingColour));

  // The game started behind it takes the same window over and draws its first scene there.
  ProbeDevice p;
  auto fe = DesktopFrontEnd::open(*p.device, std::move(window), o);
  ASSERT_TRUE(fe->frame(1.0 / 60));
  EXPECT_THAT(pixel(10, 950), Near(kBackground));
  EXPECT_THAT(decode(fe->capturePng()).at(20, 1900), Near(kBackground));
}

TEST_F(FrontEndTest, GalleryDrawsPicturesTintsAnimationsAndClipsRowsToTheirList) {
  ProbeDevice p(1, "gallery");
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(0.25);
  fe->frame(0.25);  // the animators are half a second in
  const Shot s = decode(fe->capturePng());
  ASSERT_EQ(s.w, 540);

  auto yellow = [](Colour c) { return c.r > 200 && c.g > 200 && c.b < 100; };
  auto ink = [](Colour c) { return c.g > 150; };         // the light grey body, the green "right"
  EXPECT_GT(s.count({40, 160, 1000, 160}, yellow), 20);  // the mark-up colour
  EXPECT_GT(s.count({40, 225, 1000, 35}, ink), 20);      // the body wrapped onto a second line
  EXPECT_GT(s.count({840, 330, 200, 60}, ink), 20);      // right-aligned
  EXPECT_EQ(s.count({40, 330, 600, 60}, ink), 0);

  EXPECT_THAT(s.at(150, 430), Near(Colour{0xff, 0x80, 0x00, 255}));
  EXPECT_THAT(s.at(750, 690), Near(kBackground));  // hidden button
  EXPECT_GT(
      s.count({140, 800, 240, 165}, [](Colour c) { return c.b > 90 && c.r < 60 && c.g < 60; }), 50);
  EXPECT_THAT(s.at(540, 880), Near(kBackground));  // a region with no flag shows none
  EXPECT_THAT(s.at(820, 880),
              Near(Colour{0xff, 0x00, 0xff, 255}));  // a missing picture shows its colour
  const auto lines = p.log->lines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](auto& l) { return l.text.find("noSuchPicture") != std::string::npos; }),
      1);

  // The checker picture, plain and tinted half-transparent red.
  EXPECT_THAT(s.at(160, 1020), Near(Colour{255, 255, 255, 255}));
  EXPECT_THAT(s.at(200, 1020), Near(Colour{40, 40, 40, 255}));
  EXPECT_THAT(s.at(360, 1020), Near(Colour{143, 24, 32, 255}));
  // Fading from 1 to 0 over 2 s: at 0.5 s three quarters green over the background.
  EXPECT_THAT(s.at(620, 1080), Near(Colour{8, 203, 16, 255}));
  // Shrinking to half over 1 s, about its centre, its dot with it: at 0.5 s three quarters.
  EXPECT_THAT(s.at(745, 1005), Near(kBackground));
  EXPECT_THAT(s.at(770, 1030), Near(Colour{255, 255, 255, 255}));
  EXPECT_THAT(s.at(795, 1050), Near(Colour{0, 0, 0, 255}));

  // Rows: the fourth shows, the fifth lies below the list's bottom and is clipped away.
  EXPECT_THAT(s.at(200, 1705), Near(Colour{0x50, 0x60, 0x80, 255}));
  EXPECT_THAT(s.at(540, 1850), Near(kBackground));
  p.driver->find("scores")->get<engine::ListContainer>()->scrollBy(1000);  // to the end: 230
  fe->frame(0);
  const Shot scrolled = decode(fe->capturePng());
  EXPECT_THAT(scrolled.at(200, 1715), Near(Colour{0x40, 0xc0, 0x40, 255}));  // the sixth
  EXPECT_THAT(scrolled.at(600, 1180),
              Near(kBackground));  // the first, scrolled above the list, is clipped
}

TEST_F(FrontEndTest, AStyledButtonStandsOnItsEdgeSinksWhileHeldAndLiesFlatWhenLocked) {
  ProbeDevice p(1, "styled");
  auto fe = open(p);
  ASSERT_TRUE(fe);
  engine::SceneObject* go = p.device->scenes().find("styled")->find("go");
  const Colour blue{0x2e, 0x86, 0xde, 255}, edge{0x1f, 0x5b, 0x97, 255};
  // `go` (100,100 400x140, an edge 8 deep, corners of 20): its face, the darker edge beneath it,
  // and the board showing past its rounded corner.
  fe->frame(1.0 / 60);
  Shot s = decode(fe->capturePng());
  EXPECT_THAT(s.at(300, 150), Near(blue));
  EXPECT_TRUE(near(s.at(300, 236), edge, 16));
  EXPECT_FALSE(near(s.at(101, 101), blue, 40)) << "the corner is rounded off";
  // Held down, the face sinks onto the edge's place: the board shows above it.
  mouse(*fe, SDL_MOUSEBUTTONDOWN, 150, 85);
  fe->frame(1.0 / 60);
  s = decode(fe->capturePng());
  EXPECT_THAT(s.at(300, 236), Near(blue));
  EXPECT_FALSE(near(s.at(300, 102), blue, 40)) << "the top of the face has gone down";
  mouse(*fe, SDL_MOUSEBUTTONUP, 150, 85);
  // Locked, it is flat (no edge) and muted (not its colour).
  go->get<engine::Button>()->interactable = false;
  fe->frame(1.0 / 60);
  s = decode(fe->capturePng());
  EXPECT_TRUE(near(s.at(300, 236), s.at(300, 150), 4));
  EXPECT_FALSE(near(s.at(300, 150), blue, 30));

  // A tile with no glyph yet is a dark recess; with one it shows its picture.
  engine::SceneObject* tile = p.device->scenes().find("styled")->find("tileA");
  const Colour withGlyph = s.at(120, 520);
  tile->get<engine::Text>()->string = "";
  fe->frame(1.0 / 60);
  s = decode(fe->capturePng());
  const Colour hollow = s.at(120, 520);
  EXPECT_FALSE(near(hollow, withGlyph, 30));
  EXPECT_LT(hollow.r + hollow.g + hollow.b, 3 * 0x40);

  // A focused field wears its ring: gold just outside its box.
  const Colour gold{0xf6, 0xb9, 0x3b, 255};
  EXPECT_FALSE(near(s.at(400, 697), gold, 40));
  p.device->scenes().find("styled")->find("name")->get<engine::InputField>()->focus();
  fe->frame(1.0 / 60);
  EXPECT_TRUE(near(decode(fe->capturePng()).at(400, 697), gold, 20));
}

TEST_F(FrontEndTest, ScreenCaptureIsTheDrawnCanvasAtItsPixelSize) {
  ProbeDevice p;
  auto fe = open(p, 1080, 2400);  // taller than the canvas: bars above and below
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  EXPECT_EQ(p.device->screen().width, 1080);
  EXPECT_EQ(p.device->screen().height, 1920);
  const Shot s = decode(p.device->screen().capturePng());
  EXPECT_EQ(s.w, 1080);
  EXPECT_EQ(s.h, 1920);
  EXPECT_THAT(s.at(110, 310), Near(Colour{0xff, 0x80, 0x00, 255}));
  // The probe's capture coroutine gets the same picture (it waits 0.8 s, then the frame's end).
  ASSERT_EQ(p.driver->press("captureButton"), "");
  for (int i = 0; i < 60 && p.probe()->capturedPng.empty(); ++i) fe->frame(1.0 / 30);
  const Shot fromScript = decode(p.probe()->capturedPng);
  EXPECT_EQ(fromScript.w, 1080);
  EXPECT_THAT(fromScript.at(110, 310), Near(Colour{0xff, 0x80, 0x00, 255}));
}

// ---- input ----

TEST_F(FrontEndTest, AClickOrTapOnAButtonRunsItsHandlerButNotOnAHiddenOrLockedOne) {
  ProbeDevice p;
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  // At 540x960 the canvas is drawn at half size: the count button's middle (300, 375) is (150,
  // 187).
  click(*fe, 150, 187);
  EXPECT_EQ(p.probe()->presses, 1);
  EXPECT_EQ(p.driver->text("counter"), "1");
  click(*fe, 400, 187);  // hidden button (600..1000, 300..450): the panel beneath takes it
  click(*fe, 400, 287);  // locked button
  EXPECT_EQ(p.probe()->presses, 1);
  finger(*fe, SDL_FINGERDOWN, 150.f / 540, 187.f / 960);
  finger(*fe, SDL_FINGERUP, 150.f / 540, 187.f / 960);
  EXPECT_EQ(p.probe()->presses, 2);
  // A press that wanders off is not a tap.
  mouse(*fe, SDL_MOUSEBUTTONDOWN, 150, 187);
  mouse(*fe, SDL_MOUSEMOTION, 150, 300);
  mouse(*fe, SDL_MOUSEBUTTONUP, 150, 300);
  EXPECT_EQ(p.probe()->presses, 2);
}

TEST_F(FrontEndTest, TapsGoThroughTheLetterboxTransform) {
  ProbeDevice p;
  auto fe = open(p, 800, 960);  // 130-pixel bars left and right
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  click(*fe, 130 + 150, 187);
  EXPECT_EQ(p.probe()->presses, 1);
  click(*fe, 150, 187);  // where the button would be without the bar: on the canvas's left margin
  click(*fe, 60, 187);   // on the bar
  EXPECT_EQ(p.probe()->presses, 1);
}

TEST_F(FrontEndTest, KeyboardTypesIntoTheFocusedFieldAndEnterSubmits) {
  ProbeDevice p;
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  send(*fe, typed("ignored"));  // no field has the focus yet
  click(*fe, 200, 675);         // the name field (100..700, 1300..1400)
  ASSERT_TRUE(p.device->focusedField());
  EXPECT_TRUE(SDL_IsTextInputActive());
  send(*fe, typed("Quinx"));
  send(*fe, key(SDLK_BACKSPACE));
  send(*fe, typed("n"));
  EXPECT_EQ(p.driver->text("nameField"), "Quinn");
  send(*fe, key(SDLK_RETURN));
  EXPECT_EQ(p.driver->text("counter"), "hello Quinn");
  // Drawn with its caret and text (no longer the placeholder).
  fe->frame(1.0 / 60);
  const Shot s = decode(fe->capturePng());
  EXPECT_GT(
      s.count({100, 1300, 600, 100}, [](Colour c) { return c.r < 80 && c.g < 80 && c.b < 80; }),
      20);
  p.device->setFocus(nullptr);
  fe->frame(1.0 / 60);
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(FrontEndTest, DraggingOrTurningTheWheelScrollsTheListAndADragTapsNothing) {
  ProbeDevice p(1, "gallery");
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  auto* list = p.driver->find("scores")->get<engine::ListContainer>();
  int goes = 0;
  p.driver->find("rowGo")->get<engine::Button>()->handlers.push_back(
      [&](engine::Button&) { ++goes; });
  // rowGo, in the fourth row, has its middle at (830, 1755) on the canvas.
  mouse(*fe, SDL_MOUSEBUTTONDOWN, 415, 877);
  mouse(*fe, SDL_MOUSEMOTION, 415, 840);
  mouse(*fe, SDL_MOUSEMOTION, 415, 802);
  mouse(*fe, SDL_MOUSEBUTTONUP, 415, 802);
  EXPECT_EQ(goes, 0);
  EXPECT_FLOAT_EQ(list->scroll, 150);
  click(*fe, 415, 877 - 75);  // the button moved up with its row
  EXPECT_EQ(goes, 1);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -3;
  wheel.wheel.preciseY = -3;
  wheel.wheel.mouseX = 270;
  wheel.wheel.mouseY = 800;
  send(*fe, wheel);
  EXPECT_FLOAT_EQ(list->scroll, 230);  // its end
  wheel.wheel.preciseY = 1;
  wheel.wheel.mouseY = 100;  // not over the list
  send(*fe, wheel);
  EXPECT_FLOAT_EQ(list->scroll, 230);
}

TEST_F(FrontEndTest, LeavingTheWindowPausesAndClosingItQuits) {
  ProbeDevice p;
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  p.events->events.clear();
  send(*fe, windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  send(*fe, windowEvent(SDL_WINDOWEVENT_MINIMIZED));  // still paused: said once
  send(*fe, windowEvent(SDL_WINDOWEVENT_RESTORED));
  send(*fe, windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(p.events->events, (std::vector<std::string>{"probe:paused", "probe:resumed"}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  send(*fe, quit);
  EXPECT_TRUE(p.device->quitRequested());
  EXPECT_THAT(p.events->events, Contains("probe:quit"));
  fe->run();  // returns at once: the device is quitting
}

}  // namespace
}  // namespace quorvalle::frontend

namespace quorvalle::frontend {
namespace {

using engine::Colour;
using engine::testing::ProbeDevice;

class FrontEndDialogs : public FrontEndTest {};

// Popups were translucent, so the page bled through, and a dialog opened from another was drawn
// under it: dialogs are opaque and the one shown last is drawn on top.
TEST_F(FrontEndDialogs, TheLastDialogShownIsDrawnOnTopAndOpaque) {
  ProbeDevice p(1, "dialogs");
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  ASSERT_EQ(p.driver->press("openPosted"), "");
  fe->frame(1.0 / 60);
  const Colour posted{0x40, 0x60, 0x80, 255}, help{0x60, 0x50, 0x40, 255};
  EXPECT_THAT(decode(fe->capturePng()).at(150, 1550), Near(posted))
      << "posted's colour is half transparent: drawn opaque";
  ASSERT_EQ(p.driver->press("postedHelp"), "");
  fe->frame(1.0 / 60);
  const Shot s = decode(fe->capturePng());
  EXPECT_THAT(s.at(300, 1350), Near(help)) << "help, earlier in the file, lies above posted";

  // Taps in the window follow what is drawn: help's OK button, not what lies beneath it.
  click(*fe, 270, 637);  // canvas (540, 1275), helpOk's middle
  EXPECT_EQ(p.events->events, (std::vector<std::string>{"pressed helpOk"}));
  click(*fe, 150, 87);  // the page's button, outside the dialog shown
  EXPECT_EQ(p.events->events.size(), 1u);
}

// Notices stacked unreadably: a dialog under another was drawn as bright as the one on top, its
// edges and buttons beside the top one's, so the player could not tell which to answer. The top
// dialog is drawn whole over a veil that dims everything else, the dialogs beneath included; when
// it is answered the one beneath comes forward whole.
TEST_F(FrontEndDialogs, TheTopDialogIsDrawnWholeOverADimmedRest) {
  ProbeDevice p(1, "dialogs");
  auto fe = open(p);
  ASSERT_TRUE(fe);
  const Colour posted{0x40, 0x60, 0x80, 255}, help{0x60, 0x50, 0x40, 255};
  auto dimmed = [](Colour c) { return Colour{uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2), 255}; };
  ASSERT_EQ(p.driver->press("openPosted"), "");
  ASSERT_EQ(p.driver->press("postedHelp"), "");
  fe->frame(1.0 / 60);
  Shot s = decode(fe->capturePng());
  EXPECT_THAT(s.at(300, 1350), Near(help)) << "the top dialog, whole";
  EXPECT_THAT(s.at(150, 1550), Near(dimmed(posted))) << "the dialog beneath it";
  EXPECT_THAT(s.at(50, 1800), Near(dimmed(kBackground))) << "the page beneath both";

  ASSERT_EQ(p.driver->press("helpOk"), "");  // answered: posted is the top one again
  fe->frame(1.0 / 60);
  s = decode(fe->capturePng());
  EXPECT_THAT(s.at(150, 1550), Near(posted));
  EXPECT_THAT(s.at(300, 1350), Near(posted)) << "help is gone";
  EXPECT_THAT(s.at(50, 1800), Near(dimmed(kBackground)));

  ASSERT_EQ(p.driver->press("postedClose"), "");  // no dialog: nothing is dimmed
  fe->frame(1.0 / 60);
  EXPECT_THAT(decode(fe->capturePng()).at(50, 1800), Near(kBackground));
}

// A field under a dialog kept the focus and took what was typed for the dialog on top: while a
// dialog lies over it, a focused field takes no typing, and keys press the dialog's buttons.
TEST_F(FrontEndDialogs, AFieldBehindTheTopDialogTakesNoTyping) {
  ProbeDevice p(1, "dialogs");
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  click(*fe, 150, 212);  // canvas (300, 425): the page's field
  ASSERT_TRUE(p.device->focusedField());
  send(*fe, typed("ab"));
  ASSERT_EQ(p.driver->press("openPosted"), "");
  fe->frame(1.0 / 60);
  send(*fe, typed("cd"));
  send(*fe, key(SDLK_ESCAPE));  // posted's close, not the field's
  EXPECT_EQ(p.driver->text("pageField"), "ab");
  EXPECT_THAT(p.events->events, Contains("pressed postedClose"));
  EXPECT_TRUE(p.device->focusedField()) << "the field keeps its focus for when the dialog goes";
  send(*fe, typed("e"));
  EXPECT_EQ(p.driver->text("pageField"), "abe");
}

// An idle window drew a full frame 60 times a second: a frame is drawn only when something on
// screen changed, and every frame while something moves.
TEST_F(FrontEndDialogs, AFrameIsDrawnOnlyWhenSomethingChanged) {
  ProbeDevice p(1, "crowded");
  auto fe = open(p);
  ASSERT_TRUE(fe);
  EXPECT_TRUE(fe->frame(1.0 / 60));  // the first frame
  int drawn = 0;
  for (int i = 0; i < 30; ++i) drawn += fe->frame(1.0 / 60);
  EXPECT_EQ(drawn, 30) << "the spinner fades for two seconds";
  fe->frame(2);  // its fade is over
  drawn = 0;
  for (int i = 0; i < 30; ++i) drawn += fe->frame(1.0 / 60);
  EXPECT_EQ(drawn, 0) << "nothing moves";
  p.driver->find("fine")->get<engine::Text>()->string = "Changed";
  EXPECT_TRUE(fe->frame(1.0 / 60));
  EXPECT_FALSE(fe->frame(1.0 / 60));
  // A button held down is drawn darker, and again when let go.
  mouse(*fe, SDL_MOUSEBUTTONDOWN, 400, 97);  // "Next"
  EXPECT_TRUE(fe->frame(1.0 / 60));
  mouse(*fe, SDL_MOUSEBUTTONUP, 400, 97);
  EXPECT_TRUE(fe->frame(1.0 / 60));
  // The screenshot is of the last drawn frame, which is still what is on screen.
  const Shot s = decode(fe->capturePng());
  EXPECT_THAT(s.at(50, 50), Near(kBackground));
}

// The desktop keyboard did nothing in a round: keys press the buttons that list them.
TEST_F(FrontEndDialogs, KeysFromTheWindowPressButtons) {
  ProbeDevice p(1, "keys");
  auto fe = open(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  EXPECT_TRUE(SDL_IsTextInputActive()) << "label keys wait for typed letters";
  send(*fe, typed("b"));
  send(*fe, typed("25"));
  send(*fe, key(SDLK_RETURN));
  send(*fe, key(SDLK_ESCAPE));
  send(*fe, key(SDLK_BACKSPACE));
  EXPECT_EQ(p.events->events, (std::vector<std::string>{"pressed tileB", "pressed n25", "pressed submit",
                                                        "pressed menu", "pressed back"}));
}

}  // namespace
}  // namespace quorvalle::frontend

#include <memory>

#include "frontend/ttf_text_measure.h"

namespace quorvalle::frontend {
namespace {

// The layout checks measure with the window's own font and layout, without a window.
TEST(TtfTextMeasure, MeasuresAsTheWindowDrawsWithoutAWindow) {
  TtfTextMeasure measure;
  engine::testing::ProbeDevice p(1, "crowded");
  engine::Text& t = *p.driver->find("long")->get<engine::Text>();
  t.size = 60;
  t.wrap = false;
  t.string = "Fits well";
  auto fit = measure.fit(t, 800, 80);
  ASSERT_TRUE(fit.measured);
  EXPECT_TRUE(fit.fits);
  EXPECT_FLOAT_EQ(fit.size, 60);
  EXPECT_GT(fit.width, 200);
  t.string = "Supercalifragilisticexpialidocious words";
  fit = measure.fit(t, 300, 60);
  EXPECT_FALSE(fit.fits);
  EXPECT_LT(fit.size, 60);
  t.string = "Twelve chars";  // a little too wide: drawn a little smaller
  const float wide = measure.fit(t, 2000, 200).width;
  fit = measure.fit(t, wide * 0.9f, 200);
  EXPECT_TRUE(fit.fits);
  EXPECT_LT(fit.size, 60);
  EXPECT_FALSE(TtfTextMeasure("/nonexistent/font.ttf").fit(t, 100, 100).measured);
}

// Two devices' measures crashed a scenario at its end: the measure made first had started the font
// library and stopped it when it went, under the other measure's open fonts.
TEST(TtfTextMeasure, EachMeasureKeepsTheLibraryForItsOwnFonts) {
  engine::testing::ProbeDevice p(1, "crowded");
  engine::Text& t = *p.driver->find("long")->get<engine::Text>();
  t.string = "Fits well";
  auto first = std::make_unique<TtfTextMeasure>();
  TtfTextMeasure second;
  ASSERT_TRUE(first->fit(t, 800, 80).measured);
  ASSERT_TRUE(second.fit(t, 800, 80).measured);
  first.reset();
  EXPECT_TRUE(second.fit(t, 800, 80).measured);  // still open, still measuring
  t.size += 1;
  EXPECT_TRUE(second.fit(t, 800, 80).measured);  // and a new size opens a new font
}


// ---- motion ----

// The window's motion, with the front-end's own output read (the surface it draws on), since a
// capture reads the scenes' frame without the fade laid over it.
class FrontEndMotion : public FrontEndTest {
 protected:
  std::unique_ptr<DesktopFrontEnd> openMoving(ProbeDevice& p) {
    FrontEndOptions o;
    o.offscreen = true;
    o.motion = true;
    std::string error;
    auto window = DesktopWindow::open(o, error);
    EXPECT_TRUE(window) << error;
    if (!window) return nullptr;
    target_ = window->target();
    return DesktopFrontEnd::open(*p.device, std::move(window), o);
  }
  // The pixel shown at a canvas point (the window is at half size).
  Colour shown(float cx, float cy) const {
    Uint8 r, g, b;
    const int x = int(cx / 2), y = int(cy / 2);
    SDL_GetRGB(static_cast<Uint32*>(target_->pixels)[y * target_->pitch / 4 + x], target_->format,
               &r, &g, &b);
    return {r, g, b, 255};
  }
  // Frames of 1/60 s for `seconds`; how many of them were drawn.
  // The probe scene's clock fades for half a minute: stopped, nothing moves but the motion.
  static void still(ProbeDevice& p) { p.driver->find("clock")->get<engine::Animator>()->setEnabled(false); }
  static int run(DesktopFrontEnd& fe, double seconds) {
    int drawn = 0;
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) drawn += fe.frame(1.0 / 60);
    return drawn;
  }
  static bool between(Colour c, Colour a, Colour b) { return !near(c, a, 6) && !near(c, b, 6); }
  SDL_Surface* target_ = nullptr;
};

const Colour kOtherBackground{0x40, 0x20, 0x20, 255};  // the "other" scene's
const Colour kOrange{0xff, 0x80, 0x00, 255};         // the count button

TEST_F(FrontEndMotion, ANewSceneFadesInOverTheLastFrameAndTakesTapsAtOnce) {
  ProbeDevice p;
  still(p);
  auto fe = openMoving(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  EXPECT_THAT(shown(20, 1900), Near(kBackground));  // the first scene shows settled
  click(*fe, 150, 287);                             // "Other": loads at the frame's end
  fe->frame(1.0 / 60);
  fe->frame(1.0 / 60);
  EXPECT_EQ(p.device->scenes().loadedNames(), std::vector<std::string>{"other"});
  EXPECT_THAT(shown(20, 1900), Near(kBackground));  // the fade starts from the last frame
  run(*fe, 0.05);
  EXPECT_TRUE(between(shown(20, 1900), kBackground, kOtherBackground));
  // A capture (a shared result picture) is of the new scene alone.
  EXPECT_THAT(decode(fe->capturePng()).at(20, 1900), Near(kOtherBackground));
  // A tap on the new scene during its fade reaches it: "Back" loads the first scene again.
  click(*fe, 150, 187);
  fe->frame(1.0 / 60);
  EXPECT_EQ(p.device->scenes().loadedNames(), std::vector<std::string>{"probe"});
  run(*fe, 0.3);
  EXPECT_THAT(shown(20, 1900), Near(kBackground));
  still(p);  // the probe scene loaded anew
  fe->frame(1.0 / 60);
  EXPECT_EQ(run(*fe, 0.5), 0) << "settled: the window sleeps again";
}

TEST_F(FrontEndMotion, ADialogArrivesFromNinetyFivePercentFadingInWithItsVeil) {
  ProbeDevice p(1, "dialogs");
  auto fe = openMoving(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  const Colour help{0x60, 0x50, 0x40, 255};
  p.driver->find("help")->setActive(true);  // 240..840 x 700..1400
  fe->frame(1.0 / 60);
  // Its first frame: hardly there, and not yet at its full size (its edge shows the page).
  EXPECT_TRUE(near(shown(540, 1050), kBackground, 40));
  EXPECT_THAT(shown(250, 1050), Near(kBackground));
  run(*fe, 0.05);
  EXPECT_TRUE(between(shown(540, 1050), kBackground, help));
  // A press on it is not held back: its OK hides it at once.
  click(*fe, 270, 612);
  EXPECT_FALSE(p.driver->find("help")->activeSelf());
  p.driver->find("help")->setActive(true);
  fe->frame(1.0 / 60);
  EXPECT_GT(run(*fe, kDialogArrivalSeconds), 0);
  EXPECT_THAT(shown(540, 1050), Near(help));
  EXPECT_THAT(shown(250, 1050), Near(help));
  // The page under it is dimmed in full.
  EXPECT_THAT(shown(20, 1900), Near(Colour{0x10, 0x18, 0x20, 255}));
  EXPECT_EQ(run(*fe, 0.5), 0);
}

TEST_F(FrontEndMotion, AButtonHeldDownSinksAndComesUpWhenLetGoItsTapNotDelayed) {
  ProbeDevice p;
  still(p);
  auto fe = openMoving(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  // The count button: 100..500 x 300..450, its middle (300, 375) at (150, 187) in the window.
  const auto edge = [&] { return shown(106, 306); };  // just inside its top left corner
  EXPECT_FALSE(near(edge(), kBackground));
  mouse(*fe, SDL_MOUSEBUTTONDOWN, 150, 187);
  EXPECT_GT(run(*fe, kPressSinkSeconds + 0.05), 5);
  EXPECT_THAT(edge(), Near(kBackground)) << "smaller and lower: its corner shows what lies under it";
  EXPECT_FALSE(near(shown(300, 448), kBackground)) << "its lower edge has gone down";
  EXPECT_EQ(run(*fe, 0.2), 0) << "held down, it stays still";
  mouse(*fe, SDL_MOUSEBUTTONUP, 150, 187);
  EXPECT_EQ(p.driver->text("counter"), "1");
  run(*fe, kPressSinkSeconds + 0.05);
  EXPECT_FALSE(near(edge(), kBackground));
  EXPECT_EQ(run(*fe, 0.2), 0);
}

// The pressed look (a raised face down on its edge, its shadow gone) came in one step while only
// the sink's transform eased: a press jumped most of the way down in its first frame, and a
// release most of the way up. The look now goes down and up with the sink.
TEST_F(FrontEndMotion, APressedButtonsFaceGoesDownAndUpWithItsSink) {
  ProbeDevice p(1, "styled");
  auto fe = openMoving(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  // How far the top of `go`'s face (100,100 400x140, an edge 8 deep) lies below where it stands,
  // in the window's pixels down its middle.
  const Colour blue{0x2e, 0x86, 0xde, 255};
  auto top = [&] {
    for (float y = 90; y < 160; y += 2)
      if (near(shown(300, y), blue)) return (y - 100) / 2;
    return 100.f;
  };
  const float up = top();
  mouse(*fe, SDL_MOUSEBUTTONDOWN, 150, 85);
  fe->frame(0.01);  // a twelfth of the sink
  const float first = top() - up;
  run(*fe, kPressSinkSeconds + 0.05);
  const float down = top() - up;
  ASSERT_GT(down, 6);
  EXPECT_LT(first, down / 3) << "its first frame down: " << first << " of " << down;
  mouse(*fe, SDL_MOUSEBUTTONUP, 150, 85);
  fe->frame(0.01);
  EXPECT_GT(top() - up, down * 2 / 3) << "its first frame up: " << top() - up << " of " << down;
  run(*fe, kPressSinkSeconds + 0.05);
  EXPECT_LT(top() - up, 1);
}

TEST_F(FrontEndMotion, ATileWhoseLabelAppearsDropsIntoPlaceAndOneShownAtTheStartDoesNot) {
  ProbeDevice p;
  still(p);
  // Tiles: buttons on a picture (missing here, so drawn as their colour) with a label.
  auto* tile = p.driver->find("countButton");
  tile->get<engine::Image>()->picture = "noSuchPicture";
  auto* label = &tile->get<engine::Text>()->string;
  auto fe = openMoving(p);
  ASSERT_TRUE(fe);
  fe->frame(1.0 / 60);
  EXPECT_THAT(shown(300, 440), Near(kOrange));
  EXPECT_EQ(run(*fe, 0.2), 0) << "shown with its label from the start: no motion";
  *label = "";
  fe->frame(1.0 / 60);
  *label = "A";
  fe->frame(1.0 / 60);
  // It comes from above, faint: its lower part is not yet where it will be.
  EXPECT_THAT(shown(300, 440), Near(kBackground));
  run(*fe, 0.06);
  EXPECT_TRUE(between(shown(300, 320), kBackground, kOrange));
  EXPECT_GT(run(*fe, kTileRevealSeconds), 0);
  EXPECT_THAT(shown(300, 440), Near(kOrange));
  EXPECT_EQ(run(*fe, 0.3), 0);
}

// Every tile's drop drew the whole window at every display frame, where only the tile moved: the
// frames in which nothing but the motion changed are now drawn only where the moving objects
// were and are, over the frame before, and must show what a whole frame shows.
TEST_F(FrontEndMotion, AFrameRedrawnOnlyWhereTilesMoveShowsWhatAWholeFrameShows) {
  // Two devices given the same steps: one window drawn as it likes, one made to draw every frame
  // whole (as after being uncovered).
  ProbeDevice patched(1, "tiles"), whole(1, "tiles");
  auto a = openMoving(patched);
  SDL_Surface* onA = target_;
  auto b = openMoving(whole);
  SDL_Surface* onB = target_;
  ASSERT_TRUE(a && b);
  auto pixel = [](SDL_Surface* s, int x, int y) -> Uint32& {
    return static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x];
  };
  // A pixel no scene draws, far from what moves: it survives while frames are drawn in part.
  constexpr int kMarkX = 3, kMarkY = 950;
  constexpr Uint32 kMark = 0xff13579b;
  int frames = 0;
  auto frame = [&] {
    send(*b, windowEvent(SDL_WINDOWEVENT_EXPOSED));
    a->frame(1.0 / 60);
    b->frame(1.0 / 60);
    ++frames;
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < onA->h; ++y)
      for (int x = 0; x < onA->w; ++x)
        if (!(x == kMarkX && y == kMarkY) && pixel(onA, x, y) != pixel(onB, x, y) && differ++ == 0)
          firstX = x, firstY = y;
    EXPECT_EQ(differ, 0) << "frame " << frames << ": first at " << firstX << "," << firstY;
  };
  auto both = [&](const char* name) {
    return std::pair{patched.driver->find(name), whole.driver->find(name)};
  };
  frame();
  for (const char* name : {"t3", "t2", "t4", "t0", "t6"}) {
    auto [ta, tb] = both(name);
    ta->get<engine::Text>()->string = tb->get<engine::Text>()->string = "Q";
    frame();  // its letter shown: a whole frame
    pixel(onA, kMarkX, kMarkY) = kMark;
    for (int i = 0; i < 29; ++i) frame();  // it drops in, in part
    EXPECT_EQ(pixel(onA, kMarkX, kMarkY), kMark) << name << ": the window was drawn whole";
  }
  // The button sinks while held and rises when let go.
  mouse(*a, SDL_MOUSEBUTTONDOWN, 270, 280);
  mouse(*b, SDL_MOUSEBUTTONDOWN, 270, 280);
  frame();
  pixel(onA, kMarkX, kMarkY) = kMark;
  for (int i = 0; i < 12; ++i) frame();
  EXPECT_EQ(pixel(onA, kMarkX, kMarkY), kMark) << "the sinking button: drawn whole";
  mouse(*a, SDL_MOUSEBUTTONUP, 270, 280);
  mouse(*b, SDL_MOUSEBUTTONUP, 270, 280);
  for (int i = 0; i < 12; ++i) frame();
  // A dialog's arrival dims the whole window: drawn whole.
  auto [da, db] = both("box");
  da->setActive(true);
  db->setActive(true);
  for (int i = 0; i < 15; ++i) frame();
}

TEST(Motion, EasesOutFromZeroToOne) {
  EXPECT_DOUBLE_EQ(easeOut(0), 0);
  EXPECT_DOUBLE_EQ(easeOut(1), 1);
  EXPECT_DOUBLE_EQ(easeOut(2), 1);
  EXPECT_GT(easeOut(0.5), 0.75) << "most of the way in the first half";
}

}  // namespace
}  // namespace quorvalle::frontend
