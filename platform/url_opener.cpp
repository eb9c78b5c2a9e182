/*
 * Turns text and addresses between their escaped and readable forms, and hands https:, mailto: and
 * sms: addresses to an external program. isOpenableUrl is the shared gate: both open() and
 * addressAsMessage() refuse what it refuses. open() starts a child process without waiting for it
 * and keeps its pid with the address; later calls to open(), takeFailed() or the destructor
 * collect the exit status. An address whose program failed then moves to a list that takeFailed()
 * hands over.
 */
#include "platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

extern char** environ;

namespace quorvalle {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// strchr also matches the terminating NUL of its list, so without the c != 0 test a zero byte
// would count as reserved and go out unescaped.
bool isReserved(unsigned char c) { return std::strchr(":/?#[]@!$&'()*+,;=", c) != nullptr && c != 0; }

// Works byte by byte, so a UTF-8 character becomes one escape per byte: the bytes C3 A9 give
// "%C3%A9".
template <typename Keep>
std::string escape(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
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

// `prefix` must be given in lower case, since only the characters of `text` are lowered.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The part of `text` after `prefix` when it starts with it (any case); empty otherwise.
std::optional<std::string_view> afterScheme(std::string_view text, std::string_view prefix) {
  if (!startsWithNoCase(text, prefix)) return std::nullopt;
  return text.substr(prefix.size());
}

}  // namespace

// Empty when a '%' lacks two hex digits, as in "%4" or "%zz". A '+' stays a '+'. "%41" gives 4 *
// 16 + 1 = 65, 'A'.
std::optional<std::string> unescapeDataString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

bool isPrintableUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or an
    // impossible lead.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the lead byte's payload bits: 0x1f for length 2, 0x0f for 3, 0x07 for 4. C3
    // A9 gives 3, then (3 << 6) | 0x29 = 0xe9.
    uint32_t point = length == 1 ? c : c & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) return false;
      point = (point << 6) | (next & 0x3f);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 AF decodes to 0x2f, below 0x80), surrogates and values past the
    // Unicode range.
    if (point < smallest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return false;
    if (point >= 0x80 && point < 0xa0) return false;  // C1 controls
    i += length;
  }
  return true;
}

// Example: "mailto:x?subject=Hi&body=Yo" becomes "To: x", "Subject: Hi", a blank line and "Yo".
// Empty for an address that open() would refuse.
std::string addressAsMessage(std::string_view url) {
  if (!isOpenableUrl(url)) return "";
  std::optional<std::string_view> rest = afterScheme(url, "sms:");
  const bool mail = !rest;
  if (mail) rest = afterScheme(url, "mailto:");
  if (!rest) return std::string(url);  // a web page
  const size_t question = rest->find('?');
  // Each part unescaped, its line breaks kept and every other line printable, or none.
  bool readable = true;
  auto unescaped = [&](std::string_view part) {
    std::optional<std::string> text = unescapeDataString(part);
    if (!text) {
      readable = false;
      return std::string();
    }
    // Dropping '\r' turns an escaped CR LF into a plain '\n'; a '\r' left in would fail the
    // printable check as a control character.
    std::erase(*text, '\r');
    for (size_t start = 0; start <= text->size();) {
      const size_t end = std::min(text->find('\n', start), text->size());
      if (!isPrintableUtf8(std::string_view(*text).substr(start, end - start))) readable = false;
      start = end + 1;
    }
    return *text;
  };
  const std::string to = unescaped(rest->substr(0, question));
  std::string subject, body;
  std::string_view query = question == std::string_view::npos ? std::string_view() : rest->substr(question + 1);
  while (!query.empty()) {
    const std::string_view field = query.substr(0, query.find('&'));
    // A field shorter than the query means an '&' followed it, so skip that too; otherwise this
    // was the last field.
    query = field.size() < query.size() ? query.substr(field.size() + 1) : std::string_view();
    if (startsWithNoCase(field, "body=")) body += unescaped(field.substr(5));
    else if (mail && startsWithNoCase(field, "subject=")) subject += unescaped(field.substr(8));
  }
  // One undecodable or unprintable part is enough to show the raw address instead of a partial
  // message.
  if (!readable) return std::string(url);
  std::string message;
  if (!to.empty()) message += "To: " + to;
  if (!subject.empty()) message += (message.empty() ? "" : "\n") + ("Subject: " + subject);
  if (!message.empty() && !body.empty()) message += "\n\n";
  return message + body;
}

std::string escapeDataString(std::string_view text) { return escape(text, isUnreserved); }

// '%' is in neither set, so text already escaped is escaped again: "%20" becomes "%2520".
std::string escapeUriString(std::string_view text) {
  return escape(text, [](unsigned char c) { return isUnreserved(c) || isReserved(c); });
}

// Spaces, control characters and non-ASCII bytes must already be escaped. An https address needs
// something after its eight-character prefix.
bool isOpenableUrl(std::string_view url) {
  if (url.size() > 8192) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f) return false;
  return (startsWithNoCase(url, "https://") && url.size() > 8) || startsWithNoCase(url, "mailto:") ||
         startsWithNoCase(url, "sms:");
}

XdgUrlOpener::XdgUrlOpener(Log& log, std::string program) : log_(log), program_(std::move(program)) {}

XdgUrlOpener::~XdgUrlOpener() { reapFinished(); }

// True means only that the program started; whether it succeeded is known once it has exited.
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
  // posix_spawnp returns the error number itself, so the message uses rc and not errno.
  const int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    log_.error("url opener: cannot start " + program_ + ": " + std::strerror(rc));
    return false;
  }
  running_.push_back({pid, std::move(address)});
  return true;
}

void XdgUrlOpener::reapFinished() {
  std::erase_if(running_, [this](Started& started) {
    int status = 0;
    // WNOHANG returns 0 while the child still runs, which keeps the entry for a later pass.
    const pid_t r = waitpid(started.pid, &status, WNOHANG);
    if (r == started.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      log_.warning("url opener: " + program_ + " could not open the address (" +
                   (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) +
                   ")");
      failed_.push_back(std::move(started.address));
    }
    // ECHILD means there is no such child left to wait for, so the entry goes without being
    // counted as a failure.
    return r == started.pid || (r < 0 && errno == ECHILD);
  });
}

// Leaves the list empty, so each failed address is handed over once.
std::vector<std::string> XdgUrlOpener::takeFailed() {
  reapFinished();
  return std::exchange(failed_, {});
}

// Blocks until every started program has ended; true when none was running.
bool XdgUrlOpener::waitForAll() {
  bool allOk = true;
  for (const Started& started : running_) {
    int status = 0;
    if (waitpid(started.pid, &status, 0) != started.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) allOk = false;
  }
  running_.clear();
  return allOk;
}

}  // namespace quorvalle
