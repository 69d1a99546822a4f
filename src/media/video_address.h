// A video content text taken apart: the play address, the request headers after it, and the audio track that
// follows "@@"; and the test that an address is a network stream the player may open.
#pragma once
#include "http/http_types.h"

#include <QString>
#include <optional>

struct VideoAddress {
    QString url;                      // the picture's address, without the header and audio parts
    HeaderList headers;               // from the first "," followed by a JSON object
    std::optional<QString> audioUrl;  // a separate audio track
};

namespace VideoAddresses {

// "address[,{headers}][@@audio[,{headers}]]"; relative addresses are made absolute against `host`.
VideoAddress parse(const QString& text, const QString& host = {});

// An http or https address with a host: nothing else of a site reaches the player, neither a local file nor one
// of the media library's own address kinds.
bool isNetworkStream(const QString& url);

// Header lines safe to hand on: names of token characters, values without line breaks.
HeaderList safeHeaders(const HeaderList& headers);

// The loading text's form of an address: a zero-width space between every two characters, so that the line
// may break anywhere.
QString breakable(const QString& text);

}  // namespace VideoAddresses
