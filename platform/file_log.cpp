/*
 * Writes each log call as one stamped, escaped line to a private file and, from a minimum level
 * up, to stderr. The constructor opens the file and write() appends to it, calling rotate() when
 * the next line would not fit. One mutex guards fd_ and size_, and an fd_ below 0 means that
 * stderr is the only output left.
 */
#include "platform/file_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <system_error>

#include "platform/data_folder.h"

namespace quorvalle {

std::string escapeLogLine(std::string_view line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  // Unsigned, so bytes from 0x80 up pass through and UTF-8 text stays readable; as signed chars
  // they would be negative and count as below 0x20.
  for (unsigned char c : line) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      // High half first: 0x1b gives 1 and then b, so the output is \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

FileLog::FileLog(std::filesystem::path file, const Clock& clock, LogLevel stderrMinimum, std::uintmax_t rotateBytes)
    : file_(std::move(file)), clock_(clock), stderrMinimum_(stderrMinimum), rotateBytes_(rotateBytes) {
  std::lock_guard lock(mutex_);
  // The older half of the log is the player's too.
  (void)narrowToPrivate(file_.string() + ".1");
  if (!open()) {
    std::cerr << "warning: cannot open the log file " << file_.string() << "; logging to stderr only\n";
    return;
  }
  if (size_ > rotateBytes_) rotate();
}

FileLog::~FileLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileLog::writesFile() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

bool FileLog::open() {
  std::string error;
  fd_ = openPrivateFile(file_, error);
  if (fd_ < 0) return false;
  struct stat st;
  // An existing log counts from its present length, since new lines are added after it.
  size_ = ::fstat(fd_, &st) == 0 ? std::uintmax_t(st.st_size) : 0;
  return true;
}

void FileLog::rotate() {
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  std::filesystem::rename(file_, file_.string() + ".1", ec);
  // When it cannot be moved aside, the full log is dropped rather than grown.
  if (ec) std::filesystem::resize_file(file_, 0, ec);
  if (!open()) std::cerr << "warning: cannot reopen the log file " << file_.string() << "; logging to stderr only\n";
}

void FileLog::write(LogLevel level, std::string_view line) {
  const std::string text = formatUtcTime(clock_.now()) + " " + std::string(logLevelName(level)) + ": " +
                           escapeLogLine(line) + "\n";
  std::lock_guard lock(mutex_);
  // A line that exactly fills the file still fits. An empty file is not rotated even for an
  // oversized line, as that would replace the older log with nothing.
  if (fd_ >= 0 && size_ > 0 && size_ + text.size() > rotateBytes_) rotate();
  if (fd_ >= 0) {
    size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += size_t(n);
    }
    // Only bytes that reached the file count, even when a write failed part-way.
    size_ += written;
  }
  if (level >= stderrMinimum_) std::cerr << text;
}

}  // namespace quorvalle
