// The rule editor's parameter map, shared with the rule debugger, which stores each step's results in it.
#pragma once
#include "utils/json.h"

#include <QMetaType>
#include <memory>

using DebugParams = std::shared_ptr<nlohmann::ordered_json>;
Q_DECLARE_METATYPE(DebugParams)
