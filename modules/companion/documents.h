// Parsed documents behind handles, and the two rule dialects that select from them (see docs/rules.md).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Companion::Documents {

std::int32_t createCss(const std::string& markup);
std::vector<std::string> selectCss(std::int32_t handle, const std::string& rule);
void removeCss(std::int32_t handle);

std::int32_t createXPath(const std::string& markup);
std::vector<std::string> selectXPath(std::int32_t handle, const std::string& rule);
void removeXPath(std::int32_t handle);

}  // namespace Companion::Documents
