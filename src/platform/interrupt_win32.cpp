// Interrupts on Windows: the console's control handler (console_win32.cpp)
// ends the process on Ctrl+C, Ctrl+Break, the console's closing, logging off
// and shutting down, and runs the clean-up first, on the thread the system
// starts for each event; there is nothing more to install.

#include <windows.h>

#include "platform/file_system_win32.h"
#include "platform/interrupt.h"
#include "platform/interrupt_system.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

FileError removeNow(const char* path) {
  if (DeleteFileW(widePath(path).c_str())) return FileError::kNone;
  const DWORD why = GetLastError();
  if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) return FileError::kNone;
  return errorOf(why);
}

void writeErrorNow(const char* bytes, std::size_t length) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(error, bytes, static_cast<DWORD>(length), &done, nullptr);
}

void watchInterrupts() {}

}  // namespace loadsplit
