// Registers the running program as the current user's handler of links of its URL schemes.
#pragma once
#include <QString>
#include <QStringList>

namespace UrlSchemes {

// Makes `program` open links of `schemes` for the current user; written anew at every start.
// True when every entry was written. Nothing is raised: links and drops work without it.
bool registerHandler(const QStringList& schemes, const QString& program);

}  // namespace UrlSchemes
