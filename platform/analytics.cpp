#include "platform/analytics.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/data_folder.h"

namespace quorvalle {

FileAnalytics::FileAnalytics(std::filesystem::path file, const Clock& clock, Log& log)
    : file_(std::move(file)), clock_(clock), log_(log) {
  // The events are the player's: the file is made private before anything is written to it.
  std::string error;
  const int fd = openPrivateFile(file_, error);
  if (fd >= 0) {
    ::close(fd);
    out_.open(file_, std::ios::app | std::ios::binary);
  }
  if (!out_.is_open()) log_.error("analytics: cannot open " + file_.string() + "; events are not recorded");
}

void FileAnalytics::logSelectContent(std::string_view content) {
  if (!out_) return;
  const nlohmann::ordered_json line = {{"time", formatUtcTime(clock_.now())},
                               {"event", "select_content"},
                               {"content", std::string(content)}};
  // Invalid UTF-8 in a content name is written as replacement characters rather than thrown.
  out_ << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  out_.flush();
  if (!out_) log_.error("analytics: cannot write to " + file_.string());
}

}  // namespace quorvalle
