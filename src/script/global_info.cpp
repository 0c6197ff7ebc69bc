/*
 * Defines the special members here, where libs/lib.h completes libs::Lib; destroying the
 * unique_ptrs needs the complete type.
 */
#include "script/global_info.h"

#include <string>

#include "libs/lib.h"

namespace script {

GlobalScriptInfo::GlobalScriptInfo() = default;
GlobalScriptInfo::GlobalScriptInfo(GlobalScriptInfo&&) noexcept = default;
GlobalScriptInfo& GlobalScriptInfo::operator=(GlobalScriptInfo&&) noexcept = default;
GlobalScriptInfo::~GlobalScriptInfo() = default;

}  // namespace script
