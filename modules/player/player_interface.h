/* The player module's C interface: one playback instance of the media library per handle, with a software frame
 * renderer, events polled on the caller's thread, and a wake-up call from the library's threads. One handle plays
 * one address after another: each load is an entry with an id of its own, which its start and end events carry, so
 * that events of an earlier address are told apart from those of the current one.
 *
 * The program loads the module on first use and finds the table of calls by `korvi_player_api`; nothing of the
 * library's own headers crosses, so the program builds without them. Texts are UTF-8. */
#ifndef KORVI_PLAYER_INTERFACE_H
#define KORVI_PLAYER_INTERFACE_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KORVI_PLAYER_API_VERSION 2

typedef struct KorviPlayer KorviPlayer;

/* What a property value came as; `none` while the library has no value for it. */
enum KorviPlayerFormat {
    KORVI_PLAYER_NONE = 0,
    KORVI_PLAYER_FLAG = 1,
    KORVI_PLAYER_INT = 2,
    KORVI_PLAYER_DOUBLE = 3,
    KORVI_PLAYER_TEXT = 4
};

enum KorviPlayerEventKind {
    KORVI_PLAYER_EVENT_NONE = 0,     /* the queue is empty */
    KORVI_PLAYER_EVENT_PROPERTY = 1, /* an observed property changed; `id` is the one it was observed with */
    KORVI_PLAYER_EVENT_LOADED = 2,   /* the address opened and its streams are known */
    KORVI_PLAYER_EVENT_RESTART = 3,  /* playback (re)started after loading or seeking */
    KORVI_PLAYER_EVENT_END = 4,      /* playback of entry `id` ended: `reason`; on an error its code in `integer`
                                        and the library's words in `text`; on a redirect the entry that took its
                                        place in `inserted` */
    KORVI_PLAYER_EVENT_SHUTDOWN = 5,
    KORVI_PLAYER_EVENT_START = 6 /* entry `id` begins to load; what follows is of it until its end */
};

enum KorviPlayerEndReason {
    KORVI_PLAYER_END_EOF = 0,
    KORVI_PLAYER_END_STOP = 2,
    KORVI_PLAYER_END_QUIT = 3,
    KORVI_PLAYER_END_ERROR = 4,
    KORVI_PLAYER_END_REDIRECT = 5
};

/* The error codes of an end that the program words itself. */
enum KorviPlayerEndError {
    KORVI_PLAYER_ERROR_LOADING = -13,
    KORVI_PLAYER_ERROR_NOTHING_TO_PLAY = -16,
    KORVI_PLAYER_ERROR_UNKNOWN_FORMAT = -17
};

typedef struct KorviPlayerEvent {
    int kind;
    const char* name; /* the property's name */
    int format;
    int flag;
    int64_t integer;
    double number;
    const char* text; /* a text value, or the error of an end */
    int reason;
    int64_t id;
    int64_t inserted;
} KorviPlayerEvent;

typedef void (*KorviPlayerWakeup)(void* context);

typedef struct KorviPlayerApi {
    int version;
    /* A new instance with the options set before it starts; NULL with the reason in `error` (NUL-terminated). */
    KorviPlayer* (*create)(const char* const* optionNames, const char* const* optionValues, size_t optionCount,
                           char* error, size_t errorSize);
    /* Stops playback, ends the library's threads and frees the instance: no call-back runs after it returns. */
    void (*destroy)(KorviPlayer* player);
    /* Called from any thread when events wait or a frame is due; poll with `next_event` / `render`. */
    void (*set_wakeup)(KorviPlayer* player, KorviPlayerWakeup wakeup, void* context);
    /* Reports changes of a property as events carrying `id`, the first with its value of the moment. */
    void (*observe)(KorviPlayer* player, uint64_t id, const char* name, int format);
    /* Ends every observation made with `id`. */
    void (*unobserve)(KorviPlayer* player, uint64_t id);
    /* Plays `url` in place of whatever plays: its entry id (above 0), or a negative error code. */
    int64_t (*load)(KorviPlayer* player, const char* url);
    /* A command and its arguments, NULL-terminated; 0 or a negative error code. */
    int (*command)(KorviPlayer* player, const char* const* arguments);
    int (*set_text)(KorviPlayer* player, const char* name, const char* value);
    int (*set_double)(KorviPlayer* player, const char* name, double value);
    int (*set_flag)(KorviPlayer* player, const char* name, int value);
    /* A list-valued property or option, such as request header fields, each entry kept whole. */
    int (*set_list)(KorviPlayer* player, const char* name, const char* const* values, size_t count);
    int (*get_double)(KorviPlayer* player, const char* name, double* value);
    /* A property or option as text into `value` (NUL-terminated, cut to `size`): its whole length, or a negative
     * error code. */
    int (*get_text)(KorviPlayer* player, const char* name, char* value, size_t size);
    /* The next event, valid until the next call; kind `none` when none waits. */
    const KorviPlayerEvent* (*next_event)(KorviPlayer* player);
    const char* (*error_text)(int code);
    /* Draws the current frame into 32-bit pixels (bytes B, G, R, unused) of the given size when a new frame is due,
     * or always with `force`: 1 when drawn, 0 when nothing was due, negative on failure. */
    int (*render)(KorviPlayer* player, int width, int height, size_t stride, void* pixels, int force);
} KorviPlayerApi;

#define KORVI_PLAYER_MODULE_NAME "korvi_player"
#define KORVI_PLAYER_ENTRY_NAME "korvi_player_api"
typedef const KorviPlayerApi* (*KorviPlayerEntry)(int version);

#ifdef __cplusplus
}
#endif
#endif
