#include "api/script/script_site.h"

namespace {
QString orNull(const Text& text) { return text ? *text : QStringLiteral("null"); }
}  // namespace

QString ScriptSite::engineKey() const { return orNull(siteId) + u'_' + orNull(siteName); }

bool ScriptSite::sameScripts(const ScriptSite& other) const {
    return host == other.host && httpHeaders == other.httpHeaders && loadJs == other.loadJs &&
           coverDecryptJs == other.coverDecryptJs && loginUrl == other.loginUrl &&
           switchNetworkAdapter == other.switchNetworkAdapter;
}
