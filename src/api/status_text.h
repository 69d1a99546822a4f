// Chinese descriptions of HTTP error statuses, shown when a rule request is answered with one.
#pragma once
#include <QString>

namespace StatusText {
// The codes 400 to 511; any other code gives the text of an unknown status.
QString describe(int statusCode);
}  // namespace StatusText
