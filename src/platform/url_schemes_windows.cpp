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

// The command that opens links of the scheme for this user, from the user's or the machine's classes.
std::wstring openCommand(const std::wstring& scheme) {
    const std::wstring path = scheme + L"\\shell\\open\\command";
    wchar_t value[2048];
    DWORD bytes = sizeof(value);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
        return {};
    return value;
}

}  // namespace

namespace UrlSchemes {

bool registerHandler(const QStringList& schemes, const QString& program, const QStringList& shared) {
    if (Folders::overridden()) return true;  // tests never touch the user's registry
    const std::wstring command =
        (u'"' + QDir::toNativeSeparators(program) + QStringLiteral("\" \"%1\"")).toStdWString();
    bool ok = true;
    for (const QString& scheme : schemes) {
        // Another program that opens a shared scheme stays its handler.
        if (shared.contains(scheme)) {
            const std::wstring current = openCommand(scheme.toStdWString());
            if (!current.empty() && current != command) continue;
        }
        ok = registerScheme(scheme.toStdWString(), command) && ok;
    }
    return ok;
}

}  // namespace UrlSchemes
