#include "platform/conventions.h"

namespace loadsplit {

SystemConventions systemConventions() {
  SystemConventions conventions;
  conventions.slashQuestionIsHelp = true;
  conventions.interruptEndsWithControlC = true;
  conventions.folderSeparators = "/\\:";
  return conventions;
}

}  // namespace loadsplit
