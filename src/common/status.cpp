/*
 * Builds a user message as a list of parts, each tagged as CP866 text or raw bytes, and prints it
 * to standard error. The adding methods return the object itself, so calls chain in the order the
 * words are shown, and they leave ok as it was; failure() begins such a chain with ok cleared. The
 * parts stay separate until printMessage, because the tag decides which console call writes them.
 */
#include "common/status.h"

#include "common/common.h"
#include "platform/console.h"

namespace loadsplit {

// Empty text adds no part, so failure() without an argument has an empty message. raw() has no
// such check: an empty path still becomes a part.
Status& Status::text(std::string_view cp866Text) {
  if (!cp866Text.empty()) parts.push_back(MessagePart{std::string(cp866Text), false});
  return *this;
}

Status& Status::raw(std::string_view bytes) {
  parts.push_back(MessagePart{std::string(bytes), true});
  return *this;
}

Status& Status::number(std::int64_t value) {
  std::string digits;
  appendDecimal(digits, value);
  return text(digits);
}

Status& Status::append(const Status& other) {
  parts.insert(parts.end(), other.parts.begin(), other.parts.end());
  return *this;
}

namespace {

// The reasons carry no full stop, since because() adds it. The return after the switch answers for
// a value outside the listed enumerators.
std::string_view reasonText(FileError error) {
  switch (error) {
    case FileError::kNone:
      return {};
    case FileError::kNoSpace:
      return texts::kReasonNoSpace;
    case FileError::kNoPermission:
      return texts::kReasonNoPermission;
    case FileError::kReadOnly:
      return texts::kReasonReadOnly;
    case FileError::kMissing:
      return texts::kReasonMissing;
    case FileError::kIsFolder:
      return texts::kReasonIsFolder;
    case FileError::kNameTooLong:
      return texts::kReasonNameTooLong;
    case FileError::kExists:
      return texts::kReasonExists;
    case FileError::kNotRegular:
      return texts::kReasonNotRegular;
    case FileError::kLinkLoop:
      return texts::kReasonLinkLoop;
    case FileError::kDanglingLink:
      return texts::kReasonDanglingLink;
    case FileError::kHeldOpen:
      return texts::kReasonHeldOpen;
    case FileError::kOther:
      return texts::kReasonOther;
  }
  return texts::kReasonOther;
}

}  // namespace

// Adds three parts, the lead-in, the reason and the full stop, so it belongs after a finished
// sentence. kNone leaves the message untouched, which lets a caller chain it without testing the
// error first.
Status& Status::because(FileError error) {
  if (error == FileError::kNone) return *this;
  return text(texts::kReasonBefore).text(reasonText(error)).text(".");
}

Status failure(std::string_view cp866Text) {
  Status status;
  status.ok = false;
  status.text(cp866Text);
  return status;
}

Status failureAboutFile(std::string_view path, std::string_view cp866Text) {
  return failure(texts::kFileQuoted).raw(path).text(texts::kQuoteEnd).text(cp866Text);
}

// Does not look at message.ok: the prefix depends on `kind` alone.
void printMessage(MessageKind kind, const Status& message) {
  writeConsoleText(ConsoleStream::kError, kind == MessageKind::kError
                                              ? texts::kErrorPrefix.view()
                                              : texts::kWarningPrefix.view());
  for (const MessagePart& part : message.parts) {
    if (part.raw) {
      writeConsoleRaw(ConsoleStream::kError, part.bytes);
    } else {
      writeConsoleText(ConsoleStream::kError, part.bytes);
    }
  }
  writeConsoleText(ConsoleStream::kError, "\n");
}

}  // namespace loadsplit
