#include "platform/file_log.h"

#include <iostream>
#include <system_error>

namespace quorvalle {

std::string escapeLogLine(std::string_view line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  for (unsigned char c : line) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

FileLog::FileLog(std::filesystem::path file, const Clock& clock, LogLevel stderrMinimum)
    : clock_(clock), stderrMinimum_(stderrMinimum) {
  std::error_code ec;
  if (std::filesystem::file_size(file, ec) > kRotateBytes && !ec)
    std::filesystem::rename(file, file.string() + ".1", ec);
  out_.open(file, std::ios::app | std::ios::binary);
  if (!out_) std::cerr << "warning: cannot open the log file " << file.string() << "; logging to stderr only\n";
}

void FileLog::write(LogLevel level, std::string_view line) {
  const std::string text = formatUtcTime(clock_.now()) + " " + std::string(logLevelName(level)) + ": " +
                           escapeLogLine(line) + "\n";
  std::lock_guard lock(mutex_);
  if (out_.is_open()) {
    out_ << text;
    out_.flush();
  }
  if (level >= stderrMinimum_) std::cerr << text;
}

}  // namespace quorvalle
