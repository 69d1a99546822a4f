// The commands behind the scripts' __K_MSG: each takes the message array (name first) and answers a value.
#pragma once
#include "model/site_rule.h"
#include "utils/json.h"
#include "utils/task.h"

namespace ScriptBridge {

// Runs on the event loop. A failing command throws; the script's promise is rejected with its text.
Task<Json> dispatch(SiteRule site, Json message);

}  // namespace ScriptBridge
