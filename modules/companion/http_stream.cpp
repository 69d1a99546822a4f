#include "http_stream.h"

#include "library.h"
#include "utils/proxy_text.h"

#include <curl/curl.h>
#include <atomic>
#include <charconv>
#include <mutex>

namespace Companion::HttpStream {

namespace {

std::atomic<std::int64_t> sinkPort{0};

void curlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The state of one transfer, touched only by its own thread.
class Transfer {
public:
    explicit Transfer(RustRequest request) : _request(std::move(request)), _sink(sinkPort.load()) {}

    void run() {
        CURL* curl = curl_easy_init();
        curl_slist* headers = nullptr;
        char errors[CURL_ERROR_SIZE] = {};
        std::optional<std::string> failure;
        try {
            headers = configure(curl, errors);
            const CURLcode code = curl_easy_perform(curl);
            if (code != CURLE_OK && !_abandoned) failure = describe(curl, code, errors);
        } catch (const std::exception& error) {
            failure = std::string("other: ") + error.what();
        }
        if (!failure && !_headSent && !_abandoned) sendHead(curl);
        if (!_abandoned) {
            RustHttpMessage end;
            end.messageType = MessageType::complete;
            end.complete = RustComplete{_request.id, failure};
            send(end);
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }

private:
    curl_slist* configure(CURL* curl, char* errors) {
        curl_easy_setopt(curl, CURLOPT_URL, _request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, long(_request.flag));
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // every coding that libcurl decodes
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::max<std::int64_t>(_request.connectTimeout, 1)));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(std::max<std::int64_t>(_request.timeout, 1)));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);

        const auto proxy = parseProxyText(QString::fromStdString(_request.proxy.value_or(std::string())));
        if (proxy) {
            const std::string address = (proxy->kind == ProxyAddress::Kind::Socks5 ? "socks5h://" : "http://") +
                                        proxy->host.toStdString() + ":" + std::to_string(proxy->port);
            curl_easy_setopt(curl, CURLOPT_PROXY, address.c_str());
        } else {
            curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy from the environment either
        }

        switch (_request.method) {
            case RustHttpMethod::get: break;
            case RustHttpMethod::head: curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); break;
            case RustHttpMethod::post:
            case RustHttpMethod::put:
            case RustHttpMethod::delete_:
                if (_request.method != RustHttpMethod::post)
                    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST,
                                     _request.method == RustHttpMethod::put ? "PUT" : "DELETE");
                if (_request.method != RustHttpMethod::delete_ || !_request.body.empty()) {
                    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(_request.body.size()));
                    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, _request.body.data());
                }
                break;
        }

        curl_slist* list = curl_slist_append(nullptr, "Expect:");
        for (const auto& header : _request.headers) {
            if (header.name.find_first_of(":\r\n") != std::string::npos ||
                header.value.find_first_of("\r\n") != std::string::npos)
                continue;  // a header line must stay one line
            const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
            list = curl_slist_append(list, line.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        _curl = curl;
        return list;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            transfer->_headers.clear();  // a new response: after a 1xx, or a redirect that is followed
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            transfer->_headers.push_back({trim(line.substr(0, colon)), trim(line.substr(colon + 1))});
        }
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        if (!transfer->_headSent) transfer->sendHead(transfer->_curl);
        RustHttpMessage chunk;
        chunk.messageType = MessageType::responseData;
        chunk.responseData = RustResponseData{std::string(data, size * count), transfer->_request.id};
        if (!transfer->send(chunk)) return 0;
        return size * count;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return isStopping() || static_cast<Transfer*>(self)->_abandoned ? 1 : 0;
    }

    void sendHead(CURL* curl) {
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        RustHttpMessage head;
        head.messageType = MessageType::response;
        head.response = RustResponse{std::uint16_t(status), std::int64_t(length), std::move(_headers), _request.id};
        _headers.clear();
        _headSent = true;
        send(head);
    }

    // False, and the transfer is given up, when the host no longer listens.
    bool send(const RustHttpMessage& message) {
        ReplyBuilder reply;
        write(reply.writer(), message);
        if (!post(_sink, reply.take())) _abandoned = true;
        return !_abandoned;
    }

    static std::string describe(CURL* curl, CURLcode code, const char* errors) {
        std::string kind = "other";
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT: {
                curl_off_t connected = 0;
                curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
                kind = connected > 0 ? "receiveTimeout" : "connectionTimeout";
                break;
            }
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_CONNECT:
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
            case CURLE_PARTIAL_FILE: kind = "connectionError"; break;
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_PINNEDPUBKEYNOTMATCH: kind = "badCertificate"; break;
            case CURLE_GOT_NOTHING:
            case CURLE_WEIRD_SERVER_REPLY:
            case CURLE_BAD_CONTENT_ENCODING:
            case CURLE_TOO_MANY_REDIRECTS: kind = "badResponse"; break;
            case CURLE_ABORTED_BY_CALLBACK: kind = "cancelled"; break;
            default: break;
        }
        std::string text = kind + ": " + curl_easy_strerror(code);
        if (errors[0]) text += std::string(" (") + errors + ")";
        return isValidUtf8(text) ? text : kind + ": " + curl_easy_strerror(code);
    }

    RustRequest _request;
    std::int64_t _sink;
    CURL* _curl = nullptr;
    std::vector<RustHttpHeader> _headers;
    bool _headSent = false;
    bool _abandoned = false;
};

}  // namespace

void setSink(const std::string& portText) {
    std::int64_t port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size()) throw CallError("bad sink port");
    sinkPort = port;
}

void start(RustRequest request) {
    if (sinkPort.load() == 0) throw CallError("no HTTP sink is set");
    curlOnce();
    // A proxy text that cannot be read fails the call itself, before any message.
    try {
        (void)parseProxyText(QString::fromStdString(request.proxy.value_or(std::string())));
    } catch (const ProxyTextError& error) {
        throw CallError(error.what());
    }
    runWorker([request = std::move(request)]() mutable { Transfer(std::move(request)).run(); });
}

}  // namespace Companion::HttpStream
