// Why an operation on a file failed, in the terms the user is told, and how
// an opening for reading ended. Shared by the readers, the writers and the
// operations on names and folders, and by the messages that tell the user.
#pragma once

namespace loadsplit {

enum class OpenResult { kOpened, kMissing, kFailed };

// Why an operation on a file failed, in the terms the user is told.
enum class FileError {
  kNone,
  kNoSpace,       // the disk (or the user's quota) is full
  kNoPermission,  // the user may not do this
  kReadOnly,      // the file system is mounted read-only
  kMissing,       // no such file or folder on the path
  kIsFolder,      // a folder stands where a file is wanted
  kNameTooLong,
  kExists,        // something already has the name
  kNotRegular,    // a device, a pipe or a socket stands where a file is wanted
  kLinkLoop,      // symbolic links on the path lead round in a loop
  kDanglingLink,  // the name is a symbolic link to nothing
  kHeldOpen,      // another program holds the file open (Windows)
  // The folder lets only a file's owner (or the folder's) replace it, and
  // the file is another user's (the sticky bit, POSIX).
  kOthersInStickyFolder,
  kImmutable,         // the file may be neither changed nor replaced (Linux's attribute i)
  kAppendOnly,        // the file may only grow, never be replaced (Linux's attribute a)
  kFolderImmutable,   // no name in the folder may be made, changed or removed (attribute i)
  kFolderAppendOnly,  // names may be added to the folder, never removed or renamed (attribute a)
  // The file would grow past the largest file the process may write or its
  // file system holds (EFBIG).
  kFileTooLarge,
  kForbiddenCharacter,  // the name holds a character Windows allows in no name
  kReservedName,        // the name is a device's (CON, NUL, COM1, ...) on Windows
  kNotInCodePage,       // the console typed "?" for letters its code page lacks
  kOther,
};

}  // namespace loadsplit
