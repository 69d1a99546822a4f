// The media library behind the player module's C interface: one handle and one software render context per
// instance.
#include "player_interface.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <clocale>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Wraps one libmpv handle and its software render context behind a table of C functions, handed
// out by korvi_player_api. The library's threads reach the caller only through wake, which runs
// the stored call-back under a lock; the caller then polls nextEvent and render on a thread of its
// own. nextEvent translates the library's events into the one event held here, with name and text
// owning the strings it points to. The next poll overwrites all three, so a caller copies what it
// wants to keep. create brings up handle, render context and call-backs in that order, and destroy
// takes them down again.
struct KorviPlayer {
    mpv_handle* handle = nullptr;
    mpv_render_context* render = nullptr;
    // Guards wakeup and context as a pair, so that wake cannot combine a new function with an old
    // context.
    std::mutex wakeupLock;
    KorviPlayerWakeup wakeup = nullptr;
    void* context = nullptr;
    KorviPlayerEvent event{};
    std::string name;
    std::string text;
};

namespace {

// Serves both the event queue and the render context, so the receiver cannot tell which of them
// called and has to poll both. The call-back runs with the lock held: it must only signal and
// return, since calling setWakeup or destroy from it would lock the same mutex twice.
void wake(void* data) {
    auto* player = static_cast<KorviPlayer*>(data);
    const std::lock_guard lock(player->wakeupLock);
    if (player->wakeup) player->wakeup(player->context);
}

// Copies a text into a caller's buffer, cut to fit and NUL-terminated.
void copyText(char* buffer, size_t size, const std::string& text) {
    // A size of 0 has no room even for the NUL, and size - 1 would wrap round to a huge count.
    // With size 4, "abcdef" is stored as "abc" and the NUL; the cut counts bytes, not characters.
    if (!buffer || size == 0) return;
    const size_t length = std::min(size - 1, text.size());
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// Unknown numbers become MPV_FORMAT_NONE, with which an observation reports that a property
// changed but carries no value.
mpv_format formatOf(int format) {
    switch (format) {
        case KORVI_PLAYER_FLAG: return MPV_FORMAT_FLAG;
        case KORVI_PLAYER_INT: return MPV_FORMAT_INT64;
        case KORVI_PLAYER_DOUBLE: return MPV_FORMAT_DOUBLE;
        case KORVI_PLAYER_TEXT: return MPV_FORMAT_STRING;
        default: return MPV_FORMAT_NONE;
    }
}

// Takes names and values as parallel arrays of count entries. Each failure writes its reason to
// error, destroys what exists so far and returns null, so the caller has nothing to free.
KorviPlayer* create(const char* const* names, const char* const* values, size_t count, char* error, size_t size) {
    // The library reads numbers in the C locale and refuses to start otherwise; the interface is Qt's, whose
    // texts do not depend on it.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv_create();
    if (!handle) {
        copyText(error, size, "播放器无法创建");
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        const int result = mpv_set_option_string(handle, names[i], values[i]);
        // An option this build of the library does not know is passed over; a known option with a
        // bad value still ends the start.
        if (result < 0 && result != MPV_ERROR_OPTION_NOT_FOUND) {
            copyText(error, size, std::string("播放器选项 ") + names[i] + ": " + mpv_error_string(result));
            mpv_terminate_destroy(handle);
            return nullptr;
        }
    }
    // Some options count only when set before this call, hence the loop above it.
    if (const int result = mpv_initialize(handle); result < 0) {
        copyText(error, size, std::string("播放器无法启动: ") + mpv_error_string(result));
        mpv_terminate_destroy(handle);
        return nullptr;
    }
    auto* player = new KorviPlayer;
    player->handle = handle;
    int advanced = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    // No call-back is registered yet, so on failure no library thread can hold the player that is
    // deleted here.
    if (const int result = mpv_render_context_create(&player->render, handle, params); result < 0) {
        copyText(error, size, std::string("播放器无法绘制: ") + mpv_error_string(result));
        mpv_terminate_destroy(handle);
        delete player;
        return nullptr;
    }
    // Registered last, once the player is complete. Until setWakeup is called, wake finds a null
    // function and the signal is dropped.
    mpv_set_wakeup_callback(handle, wake, player);
    mpv_render_context_set_update_callback(player->render, wake, player);
    return player;
}

void destroy(KorviPlayer* player) {
    if (!player) return;
    {
        // Taking the lock waits for a wake-up that is just running; later ones find null, so the
        // caller's context may be freed once destroy returns.
        const std::lock_guard lock(player->wakeupLock);
        player->wakeup = nullptr;
        player->context = nullptr;
    }
    // The render context goes first, as the library asks; then the handle, which joins its threads.
    mpv_render_context_set_update_callback(player->render, nullptr, nullptr);
    mpv_render_context_free(player->render);
    mpv_set_wakeup_callback(player->handle, nullptr, nullptr);
    mpv_terminate_destroy(player->handle);
    // Freed last, because wake locks a mutex inside it for as long as the library can still call.
    delete player;
}

// Passing a null wakeup switches the signals off. Once this returns, the earlier context is no
// longer used.
void setWakeup(KorviPlayer* player, KorviPlayerWakeup wakeup, void* context) {
    const std::lock_guard lock(player->wakeupLock);
    player->wakeup = wakeup;
    player->context = context;
}

void observe(KorviPlayer* player, uint64_t id, const char* name, int format) {
    // The library hands id back as the event's reply_userdata, from which nextEvent fills its own
    // id.
    mpv_observe_property(player->handle, id, name, formatOf(format));
}

void unobserve(KorviPlayer* player, uint64_t id) { mpv_unobserve_property(player->handle, id); }

int64_t load(KorviPlayer* player, const char* url) {
    const char* arguments[] = {"loadfile", url, "replace", nullptr};
    mpv_node result{};
    if (const int error = mpv_command_ret(player->handle, arguments, &result); error < 0) return error;
    // Stays the result when the reply holds no integer entry id, so the caller then sees a
    // negative code and not an id.
    int64_t entry = MPV_ERROR_GENERIC;
    if (result.format == MPV_FORMAT_NODE_MAP)
        for (int i = 0; i < result.u.list->num; ++i)
            if (!std::strcmp(result.u.list->keys[i], "playlist_entry_id") &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                entry = result.u.list->values[i].u.int64;
    // The reply's map is allocated by the library and has to be released here, after the id is
    // copied out.
    mpv_free_node_contents(&result);
    return entry;
}

int command(KorviPlayer* player, const char* const* arguments) {
    return mpv_command(player->handle, const_cast<const char**>(arguments));
}

int setText(KorviPlayer* player, const char* name, const char* value) {
    return mpv_set_property_string(player->handle, name, value);
}

int setDouble(KorviPlayer* player, const char* name, double value) {
    return mpv_set_property(player->handle, name, MPV_FORMAT_DOUBLE, &value);
}

int setFlag(KorviPlayer* player, const char* name, int value) {
    // The library's flag format takes 0 or 1, so a value such as 5 is reduced to 1.
    int flag = value ? 1 : 0;
    return mpv_set_property(player->handle, name, MPV_FORMAT_FLAG, &flag);
}

int setList(KorviPlayer* player, const char* name, const char* const* values, size_t count) {
    // A node array keeps each entry apart, whereas one joined text would be split at commas: a
    // header field "Accept: a, b" stays a single entry. The nodes only borrow the caller's
    // strings, so nothing is freed afterwards.
    std::vector<mpv_node> entries(count);
    for (size_t i = 0; i < count; ++i) {
        entries[i].format = MPV_FORMAT_STRING;
        entries[i].u.string = const_cast<char*>(values[i]);
    }
    // The keys are null because this is an array; only a map has them.
    mpv_node_list list{int(count), entries.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    return mpv_set_property(player->handle, name, MPV_FORMAT_NODE, &node);
}

int getDouble(KorviPlayer* player, const char* name, double* value) {
    return mpv_get_property(player->handle, name, MPV_FORMAT_DOUBLE, value);
}

int getText(KorviPlayer* player, const char* name, char* value, size_t size) {
    char* text = nullptr;
    if (const int error = mpv_get_property(player->handle, name, MPV_FORMAT_STRING, &text); error < 0) return error;
    // Copied so that the library's string can be freed at once, before the cut.
    const std::string whole(text);
    mpv_free(text);
    copyText(value, size, whole);
    // Gives the uncut length in bytes: 10 for a ten-byte text even if size 4 let only three
    // through. A result of size or more therefore means the text was cut.
    return int(whole.size());
}

const KorviPlayerEvent* nextEvent(KorviPlayer* player) {
    KorviPlayerEvent& out = player->event;
    for (;;) {
        // Clears the fields of the event before, so that a kind which sets few of them shows no
        // stale values.
        out = KorviPlayerEvent{};
        // The timeout of 0 makes this return at once, with MPV_EVENT_NONE when the queue is empty.
        const mpv_event* event = mpv_wait_event(player->handle, 0);
        switch (event->event_id) {
            case MPV_EVENT_NONE: return &out;
            case MPV_EVENT_SHUTDOWN: out.kind = KORVI_PLAYER_EVENT_SHUTDOWN; return &out;
            case MPV_EVENT_FILE_LOADED: out.kind = KORVI_PLAYER_EVENT_LOADED; return &out;
            case MPV_EVENT_PLAYBACK_RESTART: out.kind = KORVI_PLAYER_EVENT_RESTART; return &out;
            case MPV_EVENT_START_FILE:
                out.kind = KORVI_PLAYER_EVENT_START;
                out.id = static_cast<const mpv_event_start_file*>(event->data)->playlist_entry_id;
                return &out;
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                out.kind = KORVI_PLAYER_EVENT_END;
                // Passed on as the library's own number, which KorviPlayerEndReason repeats.
                out.reason = int(end->reason);
                out.id = end->playlist_entry_id;
                // The insert id means something only when entries were inserted; 0 stands for
                // none.
                out.inserted = end->playlist_insert_num_entries > 0 ? end->playlist_insert_id : 0;
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    out.integer = end->error;
                    player->text = mpv_error_string(end->error);
                    out.text = player->text.c_str();
                }
                return &out;
            }
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* property = static_cast<const mpv_event_property*>(event->data);
                out.kind = KORVI_PLAYER_EVENT_PROPERTY;
                out.id = int64_t(event->reply_userdata);
                player->name = property->name;
                out.name = player->name.c_str();
                switch (property->format) {
                    case MPV_FORMAT_FLAG:
                        out.format = KORVI_PLAYER_FLAG;
                        out.flag = *static_cast<int*>(property->data);
                        break;
                    case MPV_FORMAT_INT64:
                        out.format = KORVI_PLAYER_INT;
                        out.integer = *static_cast<int64_t*>(property->data);
                        break;
                    case MPV_FORMAT_DOUBLE:
                        out.format = KORVI_PLAYER_DOUBLE;
                        out.number = *static_cast<double*>(property->data);
                        break;
                    case MPV_FORMAT_STRING:
                        out.format = KORVI_PLAYER_TEXT;
                        player->text = *static_cast<char**>(property->data);
                        out.text = player->text.c_str();
                        break;
                    // A property without a value arrives in this form, and its data must not be
                    // read.
                    default: out.format = KORVI_PLAYER_NONE;
                }
                return &out;
            }
            // Goes on with the loop, as returning here would look like an empty queue and end the
            // caller's polling early.
            default: continue;  // logs, hooks and the rest are not asked for
        }
    }
}

const char* errorText(int code) { return mpv_error_string(code); }

// The interface header repeats these numbers because it cannot include the library's; a difference
// stops the build.
static_assert(int(KORVI_PLAYER_ERROR_LOADING) == int(MPV_ERROR_LOADING_FAILED) &&
              int(KORVI_PLAYER_ERROR_NOTHING_TO_PLAY) == int(MPV_ERROR_NOTHING_TO_PLAY) &&
              int(KORVI_PLAYER_ERROR_UNKNOWN_FORMAT) == int(MPV_ERROR_UNKNOWN_FORMAT));

int render(KorviPlayer* player, int width, int height, size_t stride, void* pixels, int force) {
    // Asked before force is looked at, so a forced drawing also takes note of a frame that is due.
    const bool due = (mpv_render_context_update(player->render) & MPV_RENDER_UPDATE_FRAME) != 0;
    if (!due && !force) return 0;
    int size[2] = {width, height};
    char format[] = "bgr0";
    // The stride counts bytes per row and must hold four per pixel: at least 2560 for a width of
    // 640.
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int result = mpv_render_context_render(player->render, params);
    if (result < 0) return result;
    return 1;
}

// Filled by position, so the order has to follow the fields of KorviPlayerApi.
constexpr KorviPlayerApi api = {KORVI_PLAYER_API_VERSION,
                                create,
                                destroy,
                                setWakeup,
                                observe,
                                unobserve,
                                load,
                                command,
                                setText,
                                setDouble,
                                setFlag,
                                setList,
                                getDouble,
                                getText,
                                nextEvent,
                                errorText,
                                render};

}  // namespace

// Only an exact match gets the table: a program built for version 1 receives null. C linkage keeps
// the name as KORVI_PLAYER_ENTRY_NAME spells it.
extern "C" __attribute__((visibility("default"))) const KorviPlayerApi* korvi_player_api(int version) {
    return version == KORVI_PLAYER_API_VERSION ? &api : nullptr;
}
