// Names and folders as every platform has them, made of the calls of the
// file system given; how a path is spelt and what a process id tells are
// the platform's (folder_posix.cpp, folder_win32.cpp).

#include "platform/folder.h"

#include <vector>

#include "platform/temporary_names.h"

namespace loadsplit {

bool removeFile(FileSystem& files, std::string_view path) {
  FileError ignored = FileError::kNone;
  return files.remove(std::string(path), ignored);
}

bool removeFile(FileSystem& files, std::string_view path, FileError& error) {
  return files.remove(std::string(path), error);
}

bool renameFile(FileSystem& files, std::string_view from, std::string_view to, FileError& error) {
  return files.rename(std::string(from), std::string(to), error);
}

std::string temporaryNameBeside(std::string_view path) {
  // A name of its own rather than the file's with a suffix: the file's name
  // may already be as long as a name can be.
  const TemporaryNaming& naming = temporaryNaming();
  return temporaryNameIn(folderPartOf(path, naming.separators), naming.start, ownProcess());
}

void removeTemporariesOfEndedRuns(FileSystem& files, std::string_view path) {
  const TemporaryNaming& naming = temporaryNaming();
  const std::string folder = folderPartOf(path, naming.separators);
  std::vector<std::string> names;
  FileError error = FileError::kNone;
  // A listing cut short still offers what it read; the rest waits for the next run.
  files.listFolder(folder, names, error);
  const std::uint64_t self = ownProcess();
  for (const std::string& name : names) {
    const std::uint64_t process = processOfTemporaryName(name, naming.start, naming.largestProcess);
    if (process == 0 || process == self) continue;
    const std::string leftover = folder + name;
    FileInfo info;
    // Only a file such as a run leaves; a link or a folder of that name is someone's.
    if (!files.fileInfo(leftover, LinkMode::kNoFollow, info, error) ||
        info.kind != FileKind::kFile) {
      continue;
    }
    if (!runHasEnded(process, info.modified)) continue;
    // A run elsewhere (another machine on a shared folder, another pid
    // namespace) holds its file claimed, and it stays.
    files.removeUnclaimed(leftover, error);
  }
}

TemporaryClaim::~TemporaryClaim() { release(); }

bool TemporaryClaim::take(std::string_view path) {
  release();
  return files_.claimFile(std::string(path), handle_);
}

void TemporaryClaim::release() {
  if (handle_ != -1) files_.unlock(handle_);
  handle_ = -1;
}

bool carryPermissions(FileSystem& files, std::string_view from, std::string_view to,
                      FileError& error) {
  FileInfo earlier;
  FileError none = FileError::kNone;
  std::uint32_t bits = 0;
  if (files.fileInfo(std::string(from), LinkMode::kNoFollow, earlier, none) &&
      earlier.kind == FileKind::kFile) {
    bits = earlier.permissions;
  } else if (!files.newFileBits(bits)) {
    return true;
  }
  return files.setPermissions(std::string(to), bits, error);
}

bool carryOwner(FileSystem& files, std::string_view from, std::string_view to, FileError& error) {
  FileInfo earlier, written;
  FileError none = FileError::kNone;
  if (!files.fileInfo(std::string(from), LinkMode::kNoFollow, earlier, none) ||
      earlier.kind != FileKind::kFile ||
      !files.fileInfo(std::string(to), LinkMode::kNoFollow, written, none)) {
    return true;
  }
  if (earlier.owner == written.owner && earlier.group == written.group) return true;
  return files.setOwner(std::string(to), earlier.owner, earlier.group, error);
}

bool namesCanChangeBeside(FileSystem& files, std::string_view path, FileError& error) {
  return files.canChangeNames(folderPartOf(path, temporaryNaming().separators), error);
}

bool syncFolderOf(FileSystem& files, std::string_view path, FileError& error) {
  return files.syncFolder(folderPartOf(path, temporaryNaming().separators), error);
}

bool isLinkToNothing(FileSystem& files, std::string_view path) {
  const std::string name(path);
  FileInfo info;
  FileError error = FileError::kNone;
  if (!files.fileInfo(name, LinkMode::kNoFollow, info, error) || info.kind != FileKind::kLink) {
    return false;
  }
  // The link itself is there; what it leads to is not.
  return !files.fileInfo(name, LinkMode::kFollow, info, error) && error == FileError::kMissing;
}

FolderLock::~FolderLock() { release(); }

FolderLock::Result FolderLock::take() {
  release();
  return files_.lockFolder(handle_);
}

void FolderLock::release() {
  if (handle_ != -1) files_.unlock(handle_);
  handle_ = -1;
}

}  // namespace loadsplit
