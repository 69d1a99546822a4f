// Windows: a "URL Protocol" key per scheme under the current user's classes, opening the program with the link.
#include "platform/url_schemes.h"

#include "platform/folders.h"

#include <windows.h>
#include <QDir>
#include <string>

namespace {

bool setText(HKEY key, const wchar_t* name, const std::wstring& value) {
    const auto bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

bool registerScheme(const std::wstring& scheme, const std::wstring& command) {
    HKEY schemeKey = nullptr;
    const std::wstring path = L"Software\\Classes\\" + scheme;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &schemeKey, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = setText(schemeKey, L"URL Protocol", L"");
    HKEY commandKey = nullptr;
    if (RegCreateKeyExW(schemeKey, L"shell\\open\\command", 0, nullptr, 0, KEY_WRITE, nullptr, &commandKey, nullptr) ==
        ERROR_SUCCESS) {
        ok = setText(commandKey, nullptr, command) && ok;
        RegCloseKey(commandKey);
    } else {
        ok = false;
    }
    RegCloseKey(schemeKey);
    return ok;
}

}  // namespace

namespace UrlSchemes {

bool registerHandler(const QStringList& schemes, const QString& program) {
    if (Folders::overridden()) return true;  // tests never touch the user's registry
    const std::wstring command =
        (u'"' + QDir::toNativeSeparators(program) + QStringLiteral("\" \"%1\"")).toStdWString();
    bool ok = true;
    for (const QString& scheme : schemes) ok = registerScheme(scheme.toStdWString(), command) && ok;
    return ok;
}

}  // namespace UrlSchemes
