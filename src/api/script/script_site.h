// What a site rule's scripts and rule steps see of the rule: identity, address, headers and scripts.
#pragma once
#include "model/field.h"

#include <QString>

struct ScriptSite {
    Text siteId;
    Text siteName;
    Text host;
    Text loginUrl;
    Text httpHeaders;  // JSON object text
    Text loadJs;
    Text coverDecryptJs;
    Bool switchNetworkAdapter;

    // siteId "_" siteName, "null" for a missing part: one pooled engine per key.
    QString engineKey() const;
    // An engine made for `other` runs these scripts against this host with these headers.
    bool sameScripts(const ScriptSite& other) const;

    bool operator==(const ScriptSite&) const = default;
};
