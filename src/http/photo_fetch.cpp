/*
 * Maps a parsed image address onto request options and fetches it with its own MyAdapter, without
 * the companion transport.
 */
#include "http/photo_fetch.h"

#include "http/my_adapter.h"

Task<HttpResponse> fetchPhoto(PhotoItem item) {
    RequestOptions options;
    options.url = QUrl(item.url);
    options.headers = item.headers.value_or(HeaderList{});
    options.h2 = item.http2.value_or(false);
    MyAdapter adapter(false);
    co_return co_await adapter.fetch(std::move(options));
}
