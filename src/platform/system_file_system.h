// The system's own file system: thin wrappers of its calls, one source per
// platform (file_system_posix.cpp, file_system_win32.cpp). It holds no
// state, so one made in main serves the whole run; tests make their own.
#pragma once

#include "platform/file_system.h"

namespace loadsplit {

struct SystemFileSystem : FileSystem {
  OpenResult openToRead(const std::string& path, ReadMode mode, std::intptr_t& handle,
                        FileError& error) override;
  bool readSome(std::intptr_t handle, char* out, std::size_t capacity, std::size_t& got,
                FileError& error) override;
  std::intptr_t openToWrite(const std::string& path, WriteMode mode, FileError& error) override;
  std::size_t writeSome(std::intptr_t handle, const char* bytes, std::size_t size,
                        FileError& error) override;
  bool close(std::intptr_t handle, FileError& error) override;
  bool rename(const std::string& from, const std::string& to, FileError& error) override;
  bool remove(const std::string& path, FileError& error) override;
  bool fileInfo(const std::string& path, LinkMode links, FileInfo& info, FileError& error) override;
  bool listFolder(const std::string& folder, std::vector<std::string>& names,
                  FileError& error) override;
  bool setPermissions(const std::string& path, std::uint32_t bits, FileError& error) override;
  bool newFileBits(std::uint32_t& bits) override;
  bool canReplace(const std::string& path, FileError& error) override;
  bool canChangeNames(const std::string& folder, FileError& error) override;
  bool freeSpace(const std::string& folder, DiskSpace& space, FileError& error) override;
  void fileSizeLimits(const std::string& folder, FileSizeLimits& limits) override;
  bool setOwner(const std::string& path, std::uint32_t owner, std::uint32_t group,
                FileError& error) override;
  bool syncFolder(const std::string& folder, FileError& error) override;
  LockResult lockFolder(std::intptr_t& handle) override;
  bool claimFile(const std::string& path, std::intptr_t& handle) override;
  void unlock(std::intptr_t handle) override;
  bool removeUnclaimed(const std::string& path, FileError& error) override;
  std::int64_t size(std::intptr_t handle) override;
  std::int64_t position(std::intptr_t handle) override;
  bool syncData(std::intptr_t handle, FileError& error) override;
  bool reserveSpace(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) override;
  void releaseSpace(std::intptr_t handle) override;
  void startWriteOut(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) override;
  void letGoWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) override;
  bool waitWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) override;
};

}  // namespace loadsplit
