/*
 * Collects the module and user folder answers into one plain struct from code compiled into the
 * library, so that GetCurrentModule is called from there and not from the executable.
 */
#include "tests/core/module/ModuleLibrary.h"

#include "core/ModuleFolders.h"

namespace OrrinTestModule {

SAnswers AskFromLibrary() {
  using namespace Orrin::System;
  SAnswers answers;
  const CModuleInfo module = CModuleInfo::GetCurrentModule();
  answers.handle = module.GetHandle();
  answers.path = module.GetPath();
  answers.fileName = module.GetFileName();
  Orrin::Core::CCharString folder;
  answers.userFolderFound = GetUserAppDataFolder(folder);
  answers.userFolder = folder.GetString();
  return answers;
}

} // namespace OrrinTestModule
