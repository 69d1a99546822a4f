/*
 * Owns the process's audio handler in one slot; installing another deletes the old one, so a
 * pointer from handler() must not be kept across it.
 */
#include "media/audio_handler.h"

#include "media/mpv_audio_player.h"

namespace MyAudioService {

namespace {
std::unique_ptr<AudioPlayerHandler>& slot() {
    static std::unique_ptr<AudioPlayerHandler> handler;
    return handler;
}
}  // namespace

void init() {
    // A filled slot is left alone.
    if (!slot()) slot() = std::make_unique<MyAudioPlayerHandlerWindows>(std::make_unique<MpvAudioPlayer>());
}

void install(std::unique_ptr<AudioPlayerHandler> handler) { slot() = std::move(handler); }

AudioPlayerHandler* handler() { return slot().get(); }

}  // namespace MyAudioService
