#include "platform/conventions.h"

namespace loadsplit {

SystemConventions systemConventions() {
  SystemConventions conventions;
  conventions.slashQuestionIsHelp = true;
  // "/h" would be the file \h.txt at the root of the current drive, which no
  // one who types it means.
  conventions.slashStartsOption = true;
  conventions.interruptEndsWithControlC = true;
  conventions.folderSeparators = "/\\:";
  return conventions;
}

}  // namespace loadsplit
