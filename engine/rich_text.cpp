/*
 * Turns marked-up text into coloured spans in one pass from left to right, with a stack for nested
 * colours. plainText() joins the spans that parseRichText() makes, so both follow the same rules
 * on what counts as mark-up.
 */
#include "engine/rich_text.h"

namespace quorvalle::engine {

std::optional<Colour> markupColour(std::string_view name) {
  // A name starting with "#" is settled here and is not looked up in the table.
  if (!name.empty() && name.front() == '#') return Colour::parse(name);
  static constexpr struct {
    std::string_view name;
    Colour colour;
  } named[] = {
      {"red", {255, 0, 0, 255}},      {"green", {0, 128, 0, 255}},     {"blue", {0, 0, 255, 255}},
      {"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}},      {"yellow", {255, 255, 0, 255}},
      {"orange", {255, 165, 0, 255}}, {"grey", {128, 128, 128, 255}}, {"lime", {0, 255, 0, 255}},
  };
  for (auto& n : named)
    if (n.name == name) return n.colour;
  return std::nullopt;
}

std::vector<TextSpan> parseRichText(std::string_view text) {
  std::vector<TextSpan> spans;
  std::vector<Colour> stack;
  std::string current;
  // Ends the current run in the colour now on top of the stack. It has to run before each push or
  // pop, or the text so far would take the next colour.
  auto flush = [&] {
    if (current.empty()) return;
    TextSpan span{current, std::nullopt};
    if (!stack.empty()) span.colour = stack.back();
    spans.push_back(std::move(span));
    current.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      const size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        const auto tag = text.substr(i + 1, close - i - 1);
        if (tag.substr(0, 6) == "color=") {
          if (auto c = markupColour(tag.substr(6))) {
            flush();
            stack.push_back(*c);
            i = close + 1;
            continue;
          }
        } else if (tag == "lt") {
          current += '<';
          i = close + 1;
          continue;
        } else if (tag == "/color" && !stack.empty()) {
          flush();
          stack.pop_back();
          i = close + 1;
          continue;
        }
      }
    }
    // Also reached by a "<" that opens no accepted tag. Just that one character is taken, so a tag
    // starting right after it is still found: "<<lt>" gives "<" and then "<".
    current += text[i++];
  }
  flush();
  return spans;
}

std::string plainText(std::string_view text) {
  std::string out;
  for (auto& s : parseRichText(text)) out += s.text;
  return out;
}

std::string escapeRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<')
      out += "<lt>";
    else
      out += c;
  }
  return out;
}

}  // namespace quorvalle::engine
