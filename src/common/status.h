// The outcome of an operation that can fail, and the messages that tell the
// user why or warn them. A message mixes CP866 texts of the program's own
// with raw bytes (a path the user typed) that are shown as names are
// (writeConsoleRaw: the user's bytes, or CP866 on a pipe or a file); callers
// add context. A Status is made only by its factories (success, failure,
// failureAboutFile) and carries, beside its text, the kind of file error and
// the path it is about; a Warning is a message of a run that goes on. Only
// the driver prints them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"

namespace loadsplit {

struct MessagePart {
  std::string bytes;
  bool raw = false;  // true: bytes from outside, shown as names are
};

// Whether `c` is a control byte (0x00-0x1F, 0x7F): one that can steer a terminal.
constexpr bool isControlByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

// `bytes` with each control byte as "?", for a message that quotes bytes
// from outside: none of them can then steer the terminal it reaches.
std::string shownSafely(std::string_view bytes);

// The words for a file error, CP866; empty for kNone.
std::string_view reasonText(FileError error);

// The text of a message, added to part by part; `Self` is the message type,
// which each addition returns.
template <typename Self>
class MessageText {
 public:
  // Adds the CP866 text; an empty one adds nothing.
  Self& text(std::string_view cp866Text) {
    if (!cp866Text.empty()) parts_.push_back(MessagePart{std::string(cp866Text), false});
    return self();
  }
  // Adds bytes from outside, shown as names are (writeConsoleRaw).
  Self& raw(std::string_view bytes) {
    parts_.push_back(MessagePart{std::string(bytes), true});
    return self();
  }
  // Adds `value` in decimal.
  Self& number(std::int64_t value) { return text(std::to_string(value)); }
  // Adds the parts of another message, for context around it.
  template <typename Other>
  Self& append(const MessageText<Other>& other) {
    parts_.insert(parts_.end(), other.parts().begin(), other.parts().end());
    return self();
  }
  const std::vector<MessagePart>& parts() const { return parts_; }

 protected:
  MessageText() = default;
  std::vector<MessagePart> parts_;

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

class Status;
Status success();
Status failure(std::string_view cp866Text);
Status failureAboutFile(std::string_view path, std::string_view cp866Text);

class [[nodiscard]] Status : public MessageText<Status> {
 public:
  bool ok() const { return ok_; }
  // The file error the message tells (see because()); kNone for none.
  FileError error() const { return error_; }
  // The file the message is about; empty when it names none.
  const std::string& path() const { return path_; }
  // Adds " Причина: <reason>." for a file error other than kNone, and takes
  // it as the status's error when it has none yet.
  Status& because(FileError error);

 private:
  friend Status success();
  friend Status failure(std::string_view cp866Text);
  friend Status failureAboutFile(std::string_view path, std::string_view cp866Text);
  explicit Status(bool ok) : ok_(ok) {}

  bool ok_;
  FileError error_ = FileError::kNone;
  std::string path_;
};

// The status of an operation that did what it was asked.
inline Status success() { return Status(true); }
// A failed status whose message starts with `cp866Text`.
Status failure(std::string_view cp866Text = {});
// A failed status about a file: 'файл "<path>": ' and then `cp866Text`, the
// path shown as names are.
Status failureAboutFile(std::string_view path, std::string_view cp866Text);

// What a run that goes on tells the user: a word about something it did
// other than asked, or could not finish, that does not fail it.
class Warning : public MessageText<Warning> {
 public:
  // A warning whose message starts with `cp866Text`.
  explicit Warning(std::string_view cp866Text = {}) { text(cp866Text); }
  // Adds " Причина: <reason>." for a file error other than kNone.
  Warning& because(FileError error);
};

// A warning about a file: 'файл "<path>": ' and then `cp866Text`.
Warning warningAboutFile(std::string_view path, std::string_view cp866Text);

// A word of the dialogue on standard output, neither error nor warning.
class Notice : public MessageText<Notice> {
 public:
  explicit Notice(std::string_view cp866Text = {}) { text(cp866Text); }
};

// Writes "Ошибка: ", the failed status's message and a line end to standard
// error. With printWarning, the one way the program's own messages reach
// the user.
void printError(const Status& status);

// Writes "Предупреждение: ", the message and a line end to standard error.
void printWarning(const Warning& warning);

// Writes the notice to standard output as it is, without a line end.
void printNotice(const Notice& notice);

}  // namespace loadsplit
