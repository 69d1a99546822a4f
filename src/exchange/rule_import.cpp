/*
 * Fetches or reads rule data, decodes it through RuleFile and turns the entries into rules for the
 * database. The single-source functions yield a JSON value, which rulesOf converts strictly and
 * store then writes. fromAddresses runs the whole path itself for many addresses and is lenient: a
 * request, body or entry that fails costs only its own part. Its requests share one Arrivals
 * object, which is read only after all of them have ended. Decoding of fetched and file data runs
 * in the background.
 */
#include "exchange/rule_import.h"

#include "database/site_rule_manage.h"
#include "exchange/rule_file.h"
#include "http/exception_message.h"
#include "http/http_client.h"
#include "platform/freed_memory.h"
#include "utils/background.h"
#include "utils/input_limits.h"

#include <QFile>
#include <nlohmann/json.hpp>
#include <set>

namespace RuleImport {

namespace {

// Shared by the requests of one fromAddresses call; each holds the shared_ptr, so it lives as long
// as any of them runs.
struct Arrivals {
    std::vector<QByteArray> bodies;  // in the order they arrived
    std::optional<QString> firstError;
};

// Ends normally on a failed fetch, so that awaiting one request cannot cut off the others.
Task<> collect(QString address, bool companion, std::shared_ptr<Arrivals> arrivals) {
    try {
        QByteArray body = co_await fetch(address, companion);
        arrivals->bodies.push_back(std::move(body));
    } catch (const std::exception& error) {
        // Keeps the failure that came earliest in time, whatever the place of its address in the
        // list.
        if (!arrivals->firstError) arrivals->firstError = Utils::failureText(error);
    }
}

// The rules of one fetched body, up to its first value that is no rule; none when it holds none.
std::vector<SiteRule> rulesOfBody(const Json& value) {
    // The lenient counterpart of rulesOf: with five entries of which the third is no rule, the
    // first two are returned and the last two are not looked at.
    std::vector<SiteRule> rules;
    if (!value.is_object()) return rules;
    for (const Json& entry : value) {
        try {
            rules.push_back(SiteRule::fromJson(entry));
        } catch (const std::exception&) {
            break;
        }
    }
    return rules;
}

}  // namespace

Task<QByteArray> fetch(QString address, bool companion) {
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw std::runtime_error((u"只支持 http 和 https 地址: "_qs + address).toStdString());
    HttpClient::GetOptions options;
    options.largestBody = InputLimits::largestRuleData;
    const HttpResponse response = co_await HttpClient::get(url.toString(), {}, companion, std::move(options));
    if (response.statusCode > 399)
        throw std::runtime_error((u"状态码:"_qs + QString::number(response.statusCode)).toStdString());
    co_return response.body;
}

Task<std::optional<Json>> fromAddress(QString address) {
    const QByteArray body = co_await fetch(address);
    if (body.isEmpty()) co_return std::nullopt;
    // The lambda captures the bytes by value, so the view it decodes stays valid in the
    // background.
    co_return co_await inBackground([body] { return RuleFile::decryptRule(QByteArrayView(body)); });
}

Task<Json> fromFile(QString path) {
    co_return co_await inBackground([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error((u"无法读取 "_qs + path + u": "_qs + file.errorString()).toStdString());
        // Read no further than rule data may reach, whatever the file claims to be.
        const QByteArray bytes = file.read(InputLimits::largestRuleData + 1);
        // The one byte read beyond the limit tells the cases apart: a file of exactly the limit
        // passes, a longer one yields limit + 1 bytes and fails. The shift by 20 turns bytes into
        // MiB for the message.
        if (bytes.size() > InputLimits::largestRuleData)
            throw std::runtime_error(
                QStringLiteral("规则数据超过 %1 MiB,已停止读取").arg(InputLimits::largestRuleData >> 20).toStdString());
        return RuleFile::decryptRule(QByteArrayView(bytes));
    });
}

std::optional<Json> fromClipboard(const QString& text) {
    Json value = JsonText::parse(text);
    if (!value.is_object() || value.empty()) return std::nullopt;
    return value;
}

// All or nothing: one entry that is no rule throws away those already converted, so a caller never
// stores half a source.
std::vector<SiteRule> rulesOf(const Json& value) {
    if (!value.is_object() || value.empty()) throw FormatError("格式不对");
    std::vector<SiteRule> rules;
    rules.reserve(value.size());
    for (const Json& entry : value) {
        try {
            rules.push_back(SiteRule::fromJson(entry));
        } catch (const std::exception& error) {
            throw FormatError(std::string("格式不对: ") + error.what());
        }
    }
    return rules;
}

Task<int> store(std::vector<SiteRule> rules) {
    // Without rules the database is not touched.
    if (rules.empty()) co_return 0;
    const std::vector<std::int64_t> ids = co_await SiteRuleManage::updateAll(std::move(rules));
    co_await inBackground([] { FreedMemory::giveBack(); });  // after a large rule file
    // A set drops repeated ids: 4, 4, 9 counts as 2.
    co_return int(std::set<std::int64_t>(ids.begin(), ids.end()).size());
}

QStringList getkvzUrl(const QString& text) {
    QStringList addresses;
    static const QString lineEnds = QStringLiteral("\n\r\u2028\u2029");
    qsizetype start = 0;
    // Running up to and including text.size() takes in a last line without a line end; after a
    // closing line end the pass sees an empty line, which adds nothing.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !lineEnds.contains(text[end])) ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        const qsizetype first = line.indexOf(u"http");
        const qsizetype last = line.lastIndexOf(u".kvz");
        if (first >= 0 && last >= first + 5) addresses << line.sliced(first, last + 4 - first).toString();
        start = end + 1;
    }
    return addresses;
}

Task<Outcome> fromAddresses(QStringList addresses, bool companion) {
    auto arrivals = std::make_shared<Arrivals>();
    std::vector<Task<>> requests;
    requests.reserve(size_t(addresses.size()));
    // Every request is created before the first is awaited, so that they overlap rather than run
    // one after another.
    for (const QString& address : addresses) requests.push_back(collect(address, companion, arrivals));
    for (Task<>& request : requests) co_await std::move(request);

    // Read only now, when no request can add to the list any more; the background work gets its
    // own copy.
    const std::vector<QByteArray> bodies = arrivals->bodies;
    const std::vector<Json> values = co_await inBackground([bodies] {
        std::vector<Json> decoded;
        for (const QByteArray& body : bodies) {
            try {
                decoded.push_back(RuleFile::decryptRule(QByteArrayView(body)));
            } catch (const std::exception&) {
                // a body that is no rule file is skipped
            }
        }
        return decoded;
    });
    std::vector<SiteRule> rules;
    for (const Json& value : values)
        for (SiteRule& rule : rulesOfBody(value)) rules.push_back(std::move(rule));
    Outcome outcome;
    outcome.firstError = arrivals->firstError;
    // Counts bodies, not rule files: one that could not be decoded is still included, so arrived
    // may be above 0 while count is 0.
    outcome.arrived = int(bodies.size());
    outcome.count = co_await store(std::move(rules));
    co_return outcome;
}

}  // namespace RuleImport
