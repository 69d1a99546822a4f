#include "media/audio_handler.h"

namespace MyAudioService {

namespace {
std::unique_ptr<AudioPlayerHandler>& slot() {
    static std::unique_ptr<AudioPlayerHandler> handler;
    return handler;
}
}  // namespace

void install(std::unique_ptr<AudioPlayerHandler> handler) { slot() = std::move(handler); }

AudioPlayerHandler* handler() { return slot().get(); }

}  // namespace MyAudioService
