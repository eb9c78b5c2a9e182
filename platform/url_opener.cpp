/*
 * Escapes text for URLs and opens addresses in an external program. open() lets through only what
 * isOpenableUrl() accepts, spawns the program without waiting and keeps its process id in
 * running_. Finished programs are reaped at the next open() or in the destructor, or all at once
 * by waitForAll().
 */
#include "platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace quorvalle {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// strchr() also finds the terminating zero, so a zero byte has to be ruled out separately.
bool isReserved(unsigned char c) { return std::strchr(":/?#[]@!$&'()*+,;=", c) != nullptr && c != 0; }

template <typename Keep>
std::string escape(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned bytes keep the table index in range: 0xE9 gives "%E9". A percent sign is neither
  // reserved nor unreserved, so it becomes "%25" and escaping twice changes the text again.
  for (unsigned char c : text) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Only text is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::string escapeDataString(std::string_view text) { return escape(text, isUnreserved); }

std::string escapeUriString(std::string_view text) {
  return escape(text, [](unsigned char c) { return isUnreserved(c) || isReserved(c); });
}

bool isOpenableUrl(std::string_view url) {
  if (url.size() > 8192) return false;
  // Refuses spaces, control characters and everything beyond ASCII; such text has to be escaped
  // first.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f) return false;
  return (startsWithNoCase(url, "https://") && url.size() > 8) || startsWithNoCase(url, "mailto:") ||
         startsWithNoCase(url, "sms:");
}

XdgUrlOpener::XdgUrlOpener(Log& log, std::string program) : log_(log), program_(std::move(program)) {}

XdgUrlOpener::~XdgUrlOpener() { reapFinished(); }

bool XdgUrlOpener::open(std::string_view url) {
  reapFinished();
  if (!isOpenableUrl(url)) {
    log_.warning("url opener: refused an address that is not https:, mailto: or sms:");
    return false;
  }
  // The address is one argument of the program: no shell sees it. It cannot start with '-', so
  // the program cannot take it for an option.
  std::string address(url);
  std::vector<char*> argv{program_.data(), address.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    log_.error("url opener: cannot start " + program_ + ": " + std::strerror(rc));
    return false;
  }
  running_.push_back(pid);
  return true;
}

// waitpid() returns 0 for a program still running, which stays listed. ECHILD means there is no
// such child left to wait for, so its entry goes too.
void XdgUrlOpener::reapFinished() {
  std::erase_if(running_, [](pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

// Blocks until each listed program has ended. True only if all exited with status 0, and also when
// none was running.
bool XdgUrlOpener::waitForAll() {
  bool allOk = true;
  for (pid_t pid : running_) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) allOk = false;
  }
  running_.clear();
  return allOk;
}

}  // namespace quorvalle
