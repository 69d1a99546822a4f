// Restores comic pages that a site cut into strips and shuffled; each scheme is described in docs/rules.md.
#pragma once
#include <string>

namespace Companion::Descramble {

// Horizontal strips, their count from the album's identifier and the page, in reverse order.
std::string jm(const std::string& id, const std::string& page, const std::string& image);
// Four vertical strips in reverse order.
std::string mw(const std::string& image);
// Horizontal strips, their count from the image address, the second half moved before the first.
std::string rm(const std::string& url, const std::string& image);

// How many strips a key gives: 2 to 10.
int stripCount(const std::string& key);

}  // namespace Companion::Descramble
