// HTTP requests of the companion library by libcurl; everything they report goes to the host's one sink port.
#pragma once
#include "companion_interface.h"

namespace Companion::HttpStream {

// The decimal number of the host port that receives every HTTP message from now on.
void setSink(const std::string& portText);

// Accepts the request and performs it on a thread of its own: a head, body chunks, then one completion.
void start(RustRequest request);

}  // namespace Companion::HttpStream
