// The current file system: the system's, or a test's in its place; and the
// operations on names of folder.h, which go through it.

#include "platform/file_system.h"

#include "platform/folder.h"
#include "platform/system_file_system.h"

namespace loadsplit {

namespace {
// Made before any code runs, so a file written from a static constructor
// finds it too.
constinit SystemFileSystem systemFiles;
constinit FileSystem* current = &systemFiles;
}  // namespace

FileSystem& systemFileSystem() { return systemFiles; }

FileSystem& fileSystem() { return *current; }

FileSystemReplaced::FileSystemReplaced(FileSystem& replacement) : previous_(current) {
  current = &replacement;
}

FileSystemReplaced::~FileSystemReplaced() { current = previous_; }

bool removeFile(std::string_view path) {
  FileError ignored = FileError::kNone;
  return fileSystem().remove(std::string(path), ignored);
}

bool removeFile(std::string_view path, FileError& error) {
  return fileSystem().remove(std::string(path), error);
}

bool renameFile(std::string_view from, std::string_view to, FileError& error) {
  return fileSystem().rename(std::string(from), std::string(to), error);
}

}  // namespace loadsplit
