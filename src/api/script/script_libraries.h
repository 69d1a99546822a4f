// The prelude and the four script libraries, compiled into the program and read once per process.
#pragma once
#include <string>
#include <string_view>

namespace ScriptLibraries {

// "prelude", "CryptoJS", "unzip", "pako" or "cheerio"; empty for any other name.
const std::string& text(std::string_view name);

}  // namespace ScriptLibraries
