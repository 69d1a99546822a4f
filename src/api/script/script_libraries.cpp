#include "api/script/script_libraries.h"

#include <QFile>
#include <map>
#include <mutex>

namespace ScriptLibraries {

const std::string& text(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::string, std::less<>> texts;
    static const std::string none;
    static const std::map<std::string_view, const char*> files{
        {"prelude", ":/scripts/prelude.js"},     {"CryptoJS", ":/scripts/CryptoJS.min.js"},
        {"unzip", ":/scripts/unzip.min.js"},     {"pako", ":/scripts/pako.min.js"},
        {"cheerio", ":/scripts/cheerio.min.js"},
    };
    const std::lock_guard lock(mutex);
    if (const auto it = texts.find(name); it != texts.end()) return it->second;
    const auto file = files.find(name);
    if (file == files.end()) return none;
    QFile resource(QString::fromLatin1(file->second));
    if (!resource.open(QIODevice::ReadOnly)) return none;
    const QByteArray data = resource.readAll();
    return texts.emplace(std::string(name), std::string(data.constData(), size_t(data.size()))).first->second;
}

}  // namespace ScriptLibraries
