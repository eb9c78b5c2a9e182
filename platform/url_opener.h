// UrlOpener: leaves the game for a web page, the e-mail composer or the text-message composer.
// Main thread only. Only https:, mailto: and sms: addresses are opened; anything else is refused.
// XdgUrlOpener starts xdg-open directly (no shell) and does not wait for it, but notes an address
// whose xdg-open ended with a failure (nothing on the desktop opens it); RecordingUrlOpener
// (the headless game's) keeps the addresses it was given and leaves the game for none.
// Also here: the two ways the game escapes text for an address.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/log.h"

namespace quorvalle {

// Escapes text for use as URI data (a message body): keeps the RFC 3986 unreserved characters
// A-Z a-z 0-9 - . _ ~ and writes every other byte of the UTF-8 text as %XX.
std::string escapeDataString(std::string_view text);

// Escapes text for use as a URI (a subject): as escapeDataString, but also keeps the reserved
// characters : / ? # [ ] @ ! $ & ' ( ) * + , ; =.
std::string escapeUriString(std::string_view text);

// The text of URI data: every %XX escape (hex digits of either case) read back as its byte, every
// other character kept ('+' stays '+'). Empty when an escape is malformed ('%' not followed by two
// hex digits). Never longer than `text`.
std::optional<std::string> unescapeDataString(std::string_view text);

// True for well-formed UTF-8 without control characters (C0, DEL or C1).
bool isPrintableUtf8(std::string_view text);

// What an address says to a player when no program can open it: a web address as it is; a text
// message or an e-mail as its message, unescaped once — "To: " and the recipient when it names one,
// "Subject: " and an e-mail's subject, then the body, each on a line of its own. An address whose
// escapes are malformed, or whose message is not printable UTF-8 (line breaks aside), reads as the
// address itself; an address isOpenableUrl() refuses reads "".
std::string addressAsMessage(std::string_view url);

// True for an address the game may open: https:, mailto: or sms:, printable ASCII without blanks,
// at most 8192 characters.
bool isOpenableUrl(std::string_view url);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands the address to the desktop. False when it was refused or could not be handed over; the
  // game does not wait for or observe what the desktop does with it.
  virtual bool open(std::string_view url) = 0;
};

class XdgUrlOpener final : public UrlOpener {
 public:
  // `program` is found on PATH ("xdg-open"); a test may name another. `log` must outlive this.
  explicit XdgUrlOpener(Log& log, std::string program = "xdg-open");
  ~XdgUrlOpener() override;
  XdgUrlOpener(const XdgUrlOpener&) = delete;
  XdgUrlOpener& operator=(const XdgUrlOpener&) = delete;

  bool open(std::string_view url) override;

  // The addresses whose program has ended with a failure since the last call (xdg-open says so
  // when no program on the desktop takes the address); each is given once.
  std::vector<std::string> takeFailed();

  // Waits for every started program to end; true when all exited with status 0. For tests.
  bool waitForAll();

 private:
  void reapFinished();

  Log& log_;
  std::string program_;
  struct Started {
    pid_t pid;
    std::string address;
  };
  std::vector<Started> running_;     // started and not yet reaped
  std::vector<std::string> failed_;  // reaped with a failure, not yet taken
};

// Leaves the game for nothing: keeps every address it would have opened (refusing those
// isOpenableUrl() refuses), so a headless game can show what a button would open.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(std::string_view url) override {
    if (!isOpenableUrl(url)) return false;
    opened_.emplace_back(url);
    return true;
  }
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
};

}  // namespace quorvalle
