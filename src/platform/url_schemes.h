// Registers the running program as the current user's handler of links of its URL schemes.
#pragma once
#include <QString>
#include <QStringList>

namespace UrlSchemes {

// Makes `program` a handler of links of `schemes` for the current user, and their default; written anew at
// every start. Of the `shared` ones among them, which other programs also open, it becomes the default only
// where no other program is. True when every entry was written. Nothing is raised: links and drops work
// without it.
bool registerHandler(const QStringList& schemes, const QString& program, const QStringList& shared = {});

}  // namespace UrlSchemes
