#include "common/status.h"

#include "common/common.h"
#include "platform/console.h"

namespace loadsplit {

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
    case FileError::kOthersInStickyFolder:
      return texts::kReasonOthersInStickyFolder;
    case FileError::kImmutable:
      return texts::kReasonImmutable;
    case FileError::kAppendOnly:
      return texts::kReasonAppendOnly;
    case FileError::kFolderImmutable:
      return texts::kReasonFolderImmutable;
    case FileError::kFolderAppendOnly:
      return texts::kReasonFolderAppendOnly;
    case FileError::kFileTooLarge:
      return texts::kReasonFileTooLarge;
    case FileError::kForbiddenCharacter:
      return texts::kReasonForbiddenCharacter;
    case FileError::kReservedName:
      return texts::kReasonReservedName;
    case FileError::kNotInCodePage:
      return texts::kReasonNotInCodePage;
    case FileError::kOther:
      return texts::kReasonOther;
  }
  return texts::kReasonOther;
}

std::string shownSafely(std::string_view bytes) {
  std::string shown(bytes);
  for (char& c : shown) {
    if (isControlByte(c)) c = '?';
  }
  return shown;
}

namespace {

// The parts of " Причина: <reason>." for `error`, none for kNone.
template <typename Message>
Message& tellReason(Message& message, FileError error) {
  if (error == FileError::kNone) return message;
  return message.text(texts::kReasonBefore).text(reasonText(error)).text(".");
}

void writeParts(ConsoleStream stream, const std::vector<MessagePart>& parts) {
  for (const MessagePart& part : parts) {
    if (part.raw) {
      writeConsoleRaw(stream, part.bytes);
    } else {
      writeConsoleText(stream, part.bytes);
    }
  }
}

void printParts(std::string_view prefix, const std::vector<MessagePart>& parts) {
  writeConsoleText(ConsoleStream::kError, prefix);
  writeParts(ConsoleStream::kError, parts);
  writeConsoleText(ConsoleStream::kError, "\n");
}

}  // namespace

Status& Status::because(FileError error) {
  if (error_ == FileError::kNone) error_ = error;
  return tellReason(*this, error);
}

Status failure(std::string_view cp866Text) {
  Status status(false);
  status.text(cp866Text);
  return status;
}

Status failureAboutFile(std::string_view path, std::string_view cp866Text) {
  Status status = failure(texts::kFileQuoted).raw(path).text(texts::kQuoteEnd).text(cp866Text);
  status.path_.assign(path);
  return status;
}

Warning& Warning::because(FileError error) { return tellReason(*this, error); }

Warning warningAboutFile(std::string_view path, std::string_view cp866Text) {
  return Warning(texts::kFileQuoted).raw(path).text(texts::kQuoteEnd).text(cp866Text);
}

void printError(const Status& status) { printParts(texts::kErrorPrefix.view(), status.parts()); }

void printWarning(const Warning& warning) {
  printParts(texts::kWarningPrefix.view(), warning.parts());
}

void printNotice(const Notice& notice) { writeParts(ConsoleStream::kOutput, notice.parts()); }

}  // namespace loadsplit
