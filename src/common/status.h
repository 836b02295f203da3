// The outcome of an operation that can fail, and the message that tells the
// user why. A message mixes CP866 texts of the program's own with raw bytes
// (a path the user typed) that are shown unchanged; callers add context.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"

namespace loadsplit {

struct MessagePart {
  std::string bytes;
  bool raw = false;  // true: bytes from outside, never recoded
};

struct Status {
  bool ok = true;
  std::vector<MessagePart> parts;

  Status& text(std::string_view cp866Text);
  Status& raw(std::string_view bytes);
  Status& number(std::int64_t value);
  // Adds the parts of another message, for context around it.
  Status& append(const Status& other);
  // Adds " Причина: <reason>." for a file error other than kNone.
  Status& because(FileError error);
};

inline Status success() { return Status{}; }
// A failed status whose message starts with `cp866Text`.
Status failure(std::string_view cp866Text = {});

// A failed status about a file: 'файл "<path>": ' and then `cp866Text`, the
// path shown as the bytes it is.
Status failureAboutFile(std::string_view path, std::string_view cp866Text);

enum class MessageKind { kError, kWarning };

// Writes "Ошибка: " or "Предупреждение: ", the message and a line end to
// standard error. The one way the program's own messages reach the user.
void printMessage(MessageKind kind, const Status& message);

}  // namespace loadsplit
