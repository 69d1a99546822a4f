// The fetch of a picture by its image address, outside the image cache: the captcha dialog's.
#pragma once
#include "http/http_types.h"
#include "http/photo_item.h"
#include "utils/task.h"

// A GET with the address's own headers (no rule headers, no cookies), over HTTP/2 when it asks and the
// address is https. Redirects are followed; any status is an answer.
Task<HttpResponse> fetchPhoto(PhotoItem item);
