// The system's own file system: thin wrappers of its calls, defined in the
// platform's sources beside the services that make them (file_reader_*.cpp,
// file_writer_*.cpp, folder_*.cpp). Included only by the platform's sources.
#pragma once

#include "platform/file_system.h"

namespace loadsplit {

struct SystemFileSystem final : FileSystem {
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
};

}  // namespace loadsplit
