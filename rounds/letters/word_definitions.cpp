/*
 * Drives the definition buttons and the alert through pointers that bind() fills, so bind() must
 * run first. Definitions and notices share one text and one alert: whichever is opened later
 * replaces the other.
 */
#include "rounds/letters/word_definitions.h"

#include "engine/scene_object.h"
#include "rounds/letters/word_entry.h"

namespace quorvalle::letters {

void WordDefinitions::bind(engine::Binder& b) {
  device_ = &b.object("deviceDefinition");
  yours_ = &b.object("yourDefinition");
  alert_ = &b.object("definitionAlert");
  text_ = &b.text("definitionText");
}

bool WordDefinitions::open(const std::string& word, const words::WordLists& lists) {
  const std::optional<std::string> text = definitionText(word, lists.wordlist(), lists.deflist());
  // Only an empty word gives nullopt. An unlisted word still opens the alert, with
  // kNoDefinitionFound as its text.
  if (!text) return false;
  text_->string = *text;
  alert_->setActive(true);
  return true;
}

void WordDefinitions::showNotice(std::string text) {
  text_->string = std::move(text);
  alert_->setActive(true);
}

void WordDefinitions::close() { alert_->setActive(false); }
void WordDefinitions::showYours(bool on) { yours_->setActive(on); }
void WordDefinitions::showDevices(bool on) { device_->setActive(on); }

void WordDefinitions::hideAll() {
  for (auto* o : {yours_, device_, alert_}) o->setActive(false);
}

}  // namespace quorvalle::letters
