// The committed pictures against their sources and their users: every picture a scene or a round
// script names is there, every PNG is readable, has see-through corners and the size its SVG
// gives, and (when rsvg-convert is installed) the PNGs are what tools/make_pictures.sh draws now;
// the flags are every region of their source, at the size they are drawn.
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "frontend/picture_names.h"

namespace quorvalle {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QUORVALLE_SOURCE_DIR;
const fs::path kPictures = kRoot / "assets/pictures";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> sourceNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kPictures / "src"))
    if (e.path().extension() == ".svg") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Size {
  int w = 0, h = 0;
};

// The width and height attributes of an SVG's root element.
Size svgSize(const fs::path& svg) {
  static const std::regex root(R"re(<svg[^>]*\swidth="(\d+)"\s+height="(\d+)")re");
  const std::string text = readFile(svg);
  std::smatch m;
  if (!std::regex_search(text, m, root)) return {};
  return {std::stoi(m[1]), std::stoi(m[2])};
}

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// The picture as 32-bit RGBA, or null when it cannot be read.
Surface loadRgba(const fs::path& png) {
  Surface raw(IMG_Load(png.string().c_str()), SDL_FreeSurface);
  if (!raw) return {nullptr, SDL_FreeSurface};
  return {SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface};
}

// Every picture=NAME in the scene files under `dir` (fragments included), with where it is used.
std::map<std::string, std::string> picturesNamedIn(const fs::path& dir, const std::regex& file) {
  static const std::regex attr(R"re((?:^|\s)picture=([^\s"]+))re");
  std::map<std::string, std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string fileName = e.path().filename().string();
    if (!e.is_regular_file() || !std::regex_match(fileName, file)) continue;
    std::istringstream lines(readFile(e.path()));
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n)
      for (std::sregex_iterator m(line.begin(), line.end(), attr), end; m != end; ++m)
        names.emplace((*m)[1], fs::relative(e.path(), kRoot).string() + ":" + std::to_string(n));
  }
  return names;
}

TEST(Pictures, EveryPictureTheGameNamesIsThere) {
  auto named = picturesNamedIn(kRoot / "assets/scenes", std::regex(R"(.*\.scene)"));
  // The picture tests' own scenes show every picture; they must not name one that is missing.
  named.merge(picturesNamedIn(kRoot / "tests/assets/scenes", std::regex(R"(picture.*\.scene)")));
  // The round scripts switch to these at run time: the tiles' two looks and the two switches.
  for (const char* name : {"bluePlace", "whitePlace", "muteSoundsImage", "unmuteSoundsImage",
                           "muteMusicImage", "unmuteMusicImage"})
    named.emplace(name, "the round scripts");
  for (const auto& [name, where] : named) {
    SCOPED_TRACE(name + " (" + where + ")");
    if (name.rfind("flag:", 0) == 0) continue;  // flags are the region's, under flags/ (below)
    const auto source = frontend::resolvePicture(name, {kPictures, {}});
    ASSERT_EQ(source.kind, frontend::PictureSource::Kind::kFile);
    EXPECT_TRUE(fs::is_regular_file(source.path)) << source.path;
  }
}

TEST(Pictures, EachPngIsReadableHasClearCornersAndItsSourcesSize) {
  const auto names = sourceNames();
  ASSERT_FALSE(names.empty());
  std::set<std::string> pngs;
  for (const auto& e : fs::directory_iterator(kPictures))
    if (e.path().extension() == ".png") pngs.insert(e.path().stem().string());
  // A PNG without a source could never be drawn again; a source without a PNG is not in the game.
  EXPECT_EQ(pngs, std::set<std::string>(names.begin(), names.end()));

  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const Size want = svgSize(kPictures / "src" / (name + ".svg"));
    ASSERT_GT(want.w, 0) << "the SVG gives no width and height";
    const Surface s = loadRgba(kPictures / (name + ".png"));
    ASSERT_TRUE(s) << IMG_GetError();
    EXPECT_EQ(s->w, want.w);
    EXPECT_EQ(s->h, want.h);
    // Every picture is a rounded shape on a clear ground: an opaque corner means the picture was
    // written without its transparency and would show as a box on the board.
    const auto* px = static_cast<const uint8_t*>(s->pixels);
    const uint8_t topLeftAlpha = px[3];
    EXPECT_EQ(topLeftAlpha, 0);
  }
}

// A picture drawn again from its source against the committed one: a newer librsvg may smooth an
// edge differently; a changed drawing differs by much more.
void expectSameDrawing(const fs::path& drawnFile, const fs::path& committedFile) {
  const Surface drawn = loadRgba(drawnFile);
  const Surface committed = loadRgba(committedFile);
  ASSERT_TRUE(drawn && committed);
  ASSERT_EQ(drawn->w, committed->w);
  ASSERT_EQ(drawn->h, committed->h);
  long total = 0;
  int worst = 0;
  for (int y = 0; y < drawn->h; ++y) {
    const auto* a = static_cast<const uint8_t*>(drawn->pixels) + y * drawn->pitch;
    const auto* b = static_cast<const uint8_t*>(committed->pixels) + y * committed->pitch;
    for (int i = 0; i < drawn->w * 4; ++i) {
      const int d = std::abs(int(a[i]) - int(b[i]));
      total += d;
      worst = std::max(worst, d);
    }
  }
  const double mean = double(total) / (double(drawn->w) * drawn->h * 4);
  EXPECT_LT(mean, 0.5);
  EXPECT_LE(worst, 64);
}

TEST(Pictures, CommittedPngsAreWhatTheSourcesDraw) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  const fs::path out = fs::temp_directory_path() / ("quorvalle-pictures-" + std::to_string(::getpid()));
  const std::string cmd = "'" + (kRoot / "tools/make_pictures.sh").string() + "' --out '" +
                          out.string() + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const auto& name : sourceNames()) {
    SCOPED_TRACE(name + ": edited without running tools/make_pictures.sh?");
    expectSameDrawing(out / (name + ".png"), kPictures / (name + ".png"));
  }
  fs::remove_all(out);
}

const fs::path kFlagSources = "/usr/share/iso-flags-svg/country-4x3";

TEST(Pictures, TheFlagsAreEveryRegionOfTheirSourcesAtTheSizeTheyAreDrawn) {
  std::set<std::string> codes;
  for (const auto& e : fs::directory_iterator(kPictures / "flags")) {
    const std::string code = e.path().stem().string();
    SCOPED_TRACE(e.path().filename().string());
    EXPECT_EQ(e.path().extension(), ".png");
    EXPECT_TRUE(std::regex_match(code, std::regex("[a-z][a-z]")));
    const Surface s = loadRgba(e.path());
    ASSERT_TRUE(s) << IMG_GetError();
    // The largest a flag is drawn (the share offer's, 160x110 on the canvas), in its own shape.
    EXPECT_EQ(s->w, 160);
    EXPECT_EQ(s->h, 120);
    codes.insert(code);
  }
  EXPECT_TRUE(codes.count("gb") && codes.count("au"));
  EXPECT_FALSE(codes.count("zz")) << "the unknown region shows no flag";
  if (!fs::is_directory(kFlagSources)) GTEST_SKIP() << "iso-flags-svg is not installed";
  std::set<std::string> sources;
  for (const auto& e : fs::directory_iterator(kFlagSources)) {
    const std::string code = e.path().stem().string();
    if (e.path().extension() == ".svg" && std::regex_match(code, std::regex("[a-z][a-z]")) && code != "zz")
      sources.insert(code);
  }
  EXPECT_EQ(codes, sources);
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  const fs::path out = fs::temp_directory_path() / ("quorvalle-flags-" + std::to_string(::getpid()));
  const std::string cmd = "'" + (kRoot / "tools/make_flags.sh").string() + "' --out '" + out.string() + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const auto& code : codes) {
    SCOPED_TRACE(code + ": drawn without tools/make_flags.sh?");
    expectSameDrawing(out / (code + ".png"), kPictures / "flags" / (code + ".png"));
  }
  fs::remove_all(out);
}

}  // namespace
}  // namespace quorvalle
