// The image tools in the page: mtools, built as a module of its own (page.js, torv2RunTool),
// run once per command with a fresh instance, as a process is started natively.
#pragma once
#include "platform/dos/tool_runner.h"

namespace host::web {

dos::ToolRunner& pageToolRunner();

}  // namespace host::web
