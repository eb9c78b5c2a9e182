/*
 * Marked-up text is cut into measured tokens, the tokens are gathered into lines, and each line is
 * then placed by its alignment and its tokens joined into runs. The lines hold pointers into the
 * token vector, so that vector must stay unchanged until the runs are built. Fitting repeats the
 * whole layout at each smaller size, because word widths and so the line breaks change with it.
 */
#include "frontend/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/rich_text.h"

namespace quorvalle::frontend {

namespace {

enum class TokenKind { kWord, kSpace, kNewline };

struct Token {
  TokenKind kind;
  std::string text;
  std::optional<engine::Colour> colour;
  float width = 0;
};

// A colour change also ends a token: "Un<color=red>solved" gives two word tokens with no space
// between, which layoutText joins again as one word.
std::vector<Token> tokenize(std::string_view markup, const MeasureText& measure) {
  std::vector<Token> tokens;
  for (auto& span : engine::parseRichText(markup)) {
    const std::string& s = span.text;
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '\n') {
        tokens.push_back({TokenKind::kNewline, "", span.colour});
        ++i;
        continue;
      }
      const bool space = s[i] == ' ' || s[i] == '\t';
      size_t j = i;
      while (j < s.size() && s[j] != '\n' && ((s[j] == ' ' || s[j] == '\t') == space)) ++j;
      std::string text = s.substr(i, j - i);
      // Each tab becomes one space before measuring, so the width matches the text that is placed.
      if (space) text.assign(j - i, ' ');
      const float w = measure(text);
      tokens.push_back(
          {space ? TokenKind::kSpace : TokenKind::kWord, std::move(text), span.colour, w});
      i = j;
    }
  }
  return tokens;
}

}  // namespace

TextLayout layoutText(std::string_view markup, float boxWidth, float lineHeight,
                      engine::Align align, bool wrap, const MeasureText& measure) {
  const auto tokens = tokenize(markup, measure);
  // Starting with one line means empty text still counts as one line high.
  std::vector<std::vector<const Token*>> lines(1);
  std::vector<float> widths(1, 0.f);
  std::vector<const Token*> spaces;  // waiting between the last word and the next
  size_t i = 0;
  while (i < tokens.size()) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::kNewline) {
      lines.emplace_back();
      widths.push_back(0);
      // Spaces before a newline are dropped, so they cannot shift a centred or right-aligned line.
      spaces.clear();
      ++i;
      continue;
    }
    if (t.kind == TokenKind::kSpace) {
      spaces.push_back(&t);
      ++i;
      continue;
    }
    // A word: every word token up to the next space or newline, whatever its colours.
    size_t end = i;
    float wordWidth = 0;
    while (end < tokens.size() && tokens[end].kind == TokenKind::kWord)
      wordWidth += tokens[end++].width;
    float spaceWidth = 0;
    for (auto* s : spaces) spaceWidth += s->width;
    // At 10 units a character and a box of 75, "one two" takes 30 + 10 + 30 = 70 and stays, while
    // "three" would make 130 and wraps. The check for an empty line keeps an overlong first word
    // from leaving a blank line above it.
    if (wrap && !lines.back().empty() && widths.back() + spaceWidth + wordWidth > boxWidth) {
      lines.emplace_back();
      widths.push_back(0);
    } else {
      for (auto* s : spaces) lines.back().push_back(s);
      widths.back() += spaceWidth;
    }
    spaces.clear();
    for (size_t k = i; k < end; ++k) lines.back().push_back(&tokens[k]);
    widths.back() += wordWidth;
    i = end;
  }

  TextLayout out;
  out.lines = int(lines.size());
  out.height = float(lines.size()) * lineHeight;
  for (float w : widths) out.width = std::max(out.width, w);
  for (size_t n = 0; n < lines.size(); ++n) {
    // x goes negative when a line is wider than the box: 110 centred in 30 starts at -40.
    float x = 0;
    if (align == engine::Align::kCentre)
      x = (boxWidth - widths[n]) / 2;
    else if (align == engine::Align::kRight)
      x = boxWidth - widths[n];
    const float y = float(n) * lineHeight;
    // Neighbouring tokens of one colour are drawn as one run.
    for (auto* t : lines[n]) {
      auto& runs = out.runs;
      if (!runs.empty() && runs.back().line == int(n) && runs.back().colour == t->colour) {
        runs.back().text += t->text;
      } else {
        runs.push_back({t->text, t->colour, x, y, int(n)});
      }
      x += t->width;
    }
  }
  return out;
}

FittedText fitText(std::string_view markup, float size, engine::Rect box, engine::Align align,
                   bool wrap, const FontAt& font) {
  FittedText out;
  out.size = size;
  if (markup.empty() || size <= 0) {
    out.fits = true;
    return out;
  }
  constexpr float kStep = 0.92f;  // each try a little smaller
  constexpr float kSlack = 0.5f;  // canvas units of rounding a fit may take
  // From size 40 the tries are 40, 36.8, 33.9 and so on to about 24.3; the next, 22.3, is below
  // the limit of 24. If none fits, the last try's layout and size are returned.
  for (float s = size; s >= size * kSmallestShrink - 1e-3f; s *= kStep) {
    auto metrics = font(s);
    if (!metrics) return out;
    out.layout = layoutText(markup, box.w, metrics->lineHeight, align, wrap, metrics->measure);
    out.size = s;
    out.fits = out.layout.width <= box.w + kSlack && out.layout.height <= box.h + kSlack;
    if (out.fits) break;
  }
  return out;
}

}  // namespace quorvalle::frontend
