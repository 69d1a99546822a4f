/*
 * Carries one HTTP request through the companion library and gathers the streamed answer into a
 * single response. Header names are put in lower case in both directions. The body is read chunk
 * by chunk under the caller's size limit, and the companion's errors are rethrown as
 * HttpRequestFailure.
 */
#include "http/companion_transport.h"

#include "companion/reqwest_client.h"
#include "companion/rust_lib.h"
#include "http/http_failure.h"

namespace {

// Reverses HttpRequestFailure::kindName by trying each listed kind. A kind absent from the list
// comes back as Other, so a new one has to be added here too.
HttpRequestFailure::Kind kindNamed(const QString& name) {
    using Kind = HttpRequestFailure::Kind;
    for (const Kind kind : {Kind::ConnectionTimeout, Kind::SendTimeout, Kind::ReceiveTimeout, Kind::BadCertificate,
                            Kind::BadResponse, Kind::Cancelled, Kind::ConnectionError})
        if (HttpRequestFailure::kindName(kind) == name) return kind;
    return Kind::Other;
}

}  // namespace

Task<TransportResponse> CompanionTransport::fetch(RequestOptions options) {
    using Cause = HttpRequestFailure::Cause;
    ClientRequest request;
    request.method = options.method;
    request.url = options.url;
    for (const auto& [name, value] : options.headers) request.headers.append({name.toLower(), value});
    request.body = options.bodyBytes();
    try {
        const ReqwestClient client = ReqwestClient::create(false, _proxy);
        // streamed is declared before reader and so outlives it: abandon runs while the body still
        // exists. The custom deleter frees nothing, as the body stays owned by streamed.
        StreamedResponse streamed = co_await client.send(request);
        // Once this reader stops, for whatever reason, the rest of the body is not kept.
        const std::unique_ptr<CompanionBody, void (*)(CompanionBody*)> reader(streamed.body.get(),
                                                                              [](CompanionBody* b) { b->abandon(); });
        TransportResponse response;
        response.statusCode = streamed.statusCode;
        for (const auto& [name, value] : streamed.headers) response.headers.append({name.toLower(), value});
        // next() yields an empty optional at the end of the body, which ends the loop.
        while (auto chunk = co_await streamed.body->next()) {
            response.body += *chunk;
            // Checked after each chunk is added: with a limit of 100, 60 + 40 bytes pass and 60 +
            // 41 throw. Memory use can thus pass the limit by one chunk at most.
            if (options.largestBody && response.body.size() > *options.largestBody)
                throw HttpRequestFailure::bodyTooLarge(*options.largestBody);
            if (options.onProgress) options.onProgress(response.body.size(), streamed.contentLength);
        }
        co_return response;
    } catch (const CompanionHttpError& error) {
        const auto kind = kindNamed(error.kind());
        throw HttpRequestFailure(kind, error.message(), Cause{Cause::Type::Client, error.message()});
    } catch (const CompanionError& error) {
        // This error is not asked for a kind, so it is reported as Other with its text as both
        // message and cause.
        const QString message = QString::fromUtf8(error.what());
        throw HttpRequestFailure(HttpRequestFailure::Kind::Other, message, Cause{Cause::Type::Client, message});
    } catch (const std::logic_error& error) {
        const QString message = QString::fromUtf8(error.what());
        throw HttpRequestFailure(HttpRequestFailure::Kind::Other, message, Cause{Cause::Type::Client, message});
    }
}
