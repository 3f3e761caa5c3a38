#pragma once

// Steam's two registry values for the tests on Windows, written with reg.exe as Steam and its
// installer leave them (the machine-wide one at its WOW6432Node path), and put back as they
// were when the object goes, so the cases stay independent and a real Steam keeps its values.

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <windows.h>

class SteamRegistry
{
public:
    enum Value
    {
        User,   // HKCU\Software\Valve\Steam, SteamPath
        Machine // HKLM\SOFTWARE\WOW6432Node\Valve\Steam, InstallPath
    };

    SteamRegistry()
        : m_saved{read(User), read(Machine)}
    {
    }
    ~SteamRegistry()
    {
        for (const Value value : {User, Machine}) {
            if (read(value) != m_saved[value])
                (void)set(value, m_saved[value]);
        }
    }
    SteamRegistry(const SteamRegistry &) = delete;
    SteamRegistry &operator=(const SteamRegistry &) = delete;

    // Writes the value as a string, or removes it for nullopt; true when the registry then
    // holds exactly that (false when, say, HKLM is closed to a test run without elevation).
    [[nodiscard]] static bool set(Value value, const std::optional<QString> &data)
    {
        QStringList arguments;
        if (data) {
            arguments = {QStringLiteral("add"), key(value),
                         QStringLiteral("/v"),  name(value),
                         QStringLiteral("/t"),  QStringLiteral("REG_SZ"),
                         QStringLiteral("/d"),  *data,
                         QStringLiteral("/f")};
        } else if (read(value)) {
            arguments = {QStringLiteral("delete"), key(value), QStringLiteral("/v"), name(value),
                         QStringLiteral("/f")};
        }
        if (!arguments.isEmpty()) {
            QProcess reg;
            reg.start(QStringLiteral("reg.exe"), arguments);
            if (!reg.waitForFinished(30000))
                return false;
        }
        return read(value) == data;
    }

    [[nodiscard]] static bool clear()
    {
        return set(User, std::nullopt) && set(Machine, std::nullopt);
    }

    // Read without creating anything (the 64-bit process sees the WOW6432Node path as
    // written).
    static std::optional<QString> read(Value value)
    {
        const HKEY handle = open(value);
        if (!handle)
            return std::nullopt;
        std::optional<QString> result;
        DWORD bytes = 0;
        if (RegGetValueW(handle, nullptr, name(value).toStdWString().c_str(), RRF_RT_REG_SZ,
                         nullptr, nullptr, &bytes) == ERROR_SUCCESS) {
            std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
            bytes = DWORD(buffer.size() * sizeof(wchar_t));
            if (RegGetValueW(handle, nullptr, name(value).toStdWString().c_str(), RRF_RT_REG_SZ,
                             nullptr, buffer.data(), &bytes) == ERROR_SUCCESS)
                result = QString::fromWCharArray(buffer.data());
        }
        RegCloseKey(handle);
        return result;
    }

    static bool keyExists(Value value)
    {
        const HKEY handle = open(value);
        if (handle)
            RegCloseKey(handle);
        return handle != nullptr;
    }

    // Removes the value's key when nothing is left in it, so a test can see whether something
    // made it again; a key that still holds anything stays. True when the key is gone.
    [[nodiscard]] static bool removeKeyIfEmpty(Value value)
    {
        const HKEY handle = open(value);
        if (!handle)
            return true;
        DWORD subKeys = 0;
        DWORD values = 0;
        const bool empty =
            RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            subKeys == 0 && values == 0;
        RegCloseKey(handle);
        if (!empty)
            return false;
        return RegDeleteKeyExW(root(value), path(value).toStdWString().c_str(), KEY_WOW64_64KEY,
                               0) == ERROR_SUCCESS;
    }

private:
    static QString key(Value value)
    {
        return (value == User ? QStringLiteral("HKCU\\") : QStringLiteral("HKLM\\")) + path(value);
    }
    static HKEY root(Value value) { return value == User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
    static QString path(Value value)
    {
        return value == User ? QStringLiteral("Software\\Valve\\Steam")
                             : QStringLiteral("SOFTWARE\\WOW6432Node\\Valve\\Steam");
    }
    static QString name(Value value)
    {
        return value == User ? QStringLiteral("SteamPath") : QStringLiteral("InstallPath");
    }
    static HKEY open(Value value)
    {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(root(value), path(value).toStdWString().c_str(), 0,
                          KEY_QUERY_VALUE | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS)
            return nullptr;
        return handle;
    }

    std::optional<QString> m_saved[2];
};
#endif
