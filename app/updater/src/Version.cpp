/*
 * Keeps the driver's and the applications' version records under HKEY_LOCAL_MACHINE and turns
 * version texts into 32-bit numbers. Each record is a "version" value beside a "prefix" value
 * naming the install that wrote it, and removal goes by that prefix. Recording and forgetting
 * handle the driver's key first and touch the applications' key only if that went well. Collecting
 * joins the firmware texts the caller passes with the two registry records in one array of packed
 * numbers.
 */
#include "updater/Version.h"

#include "registry/Registry.h"

#include <QRegularExpression>

namespace qb::updater {

namespace {

// Registry keys below HKEY_LOCAL_MACHINE, written by the driver and applications installers.
const char16_t kDriverKey[] = u"SOFTWARE\\Orvane\\Orvane Kolvarden USB Driver\\env";
const char16_t kApplicationsKey[] = u"SOFTWARE\\Orvane\\Kolvarden QB318 Applications";

// Failure gives a null QString, so a caller can't tell a missing key or value from an unreadable
// one.
QString machineString(const char16_t* key, const char16_t* value)
{
    std::u16string text;
    if (RegGetString(HKEY_LOCAL_MACHINE, key, value, text) != ERROR_SUCCESS)
        return {};
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The result reads like "<hive file> (error 5: detail)"; without a detail the colon goes too,
// leaving "(error 5)".
QString registryProblem(LSTATUS status)
{
    const std::string detail = RegLastErrorDetail();
    return QStringLiteral("%1 (error %2%3)")
        .arg(QString::fromStdString(RegHiveFilePath(HKEY_LOCAL_MACHINE)))
        .arg(status)
        .arg(detail.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(detail));
}

// The value beside each version that names the install which recorded it.
const char16_t kPrefixValue[] = u"prefix";

// Creates the key when it is absent and opens it otherwise. A failure of either step ends in the
// one check below, and problem may be null.
bool setMachineText(const char16_t* key, const char16_t* value, const QString& text, QString* problem)
{
    HKEY handle = nullptr;
    LSTATUS status = RegCreateKeyEx(
        HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &handle, nullptr);
    if (status == ERROR_SUCCESS) {
        // The size is in bytes and counts the terminating null: "1.0.1" has 5 characters, so (5 +
        // 1) * 2 = 12.
        status = RegSetValueEx(handle, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.utf16()),
            static_cast<DWORD>((text.size() + 1) * 2));
        RegCloseKey(handle);
    }
    if (status != ERROR_SUCCESS && problem)
        *problem = registryProblem(status);
    return status == ERROR_SUCCESS;
}

bool setVersionValue(const char16_t* key, const QString& text, const QString& prefix, QString* problem)
{
    // A record that already matches is not written, so repeating the same install needs no write
    // access to the machine's hive.
    if (machineString(key, u"version") == text && machineString(key, kPrefixValue) == prefix)
        return true;
    return setMachineText(key, u"version", text, problem)
        && setMachineText(key, kPrefixValue, prefix, problem);
}

// A key that can't be opened counts as not empty, which ends the caller's climb there.
bool isEmptyKey(const std::u16string& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    char16_t name[256];
    // In: the room in name without the null. Out: the length found, hence the reset before the
    // second call. A longer name gives another error than ERROR_NO_MORE_ITEMS, so the key still
    // counts as filled.
    DWORD length = 255;
    bool empty
        = RegEnumKeyEx(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
    length = 255;
    empty = empty
        && RegEnumValue(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
    RegCloseKey(handle);
    return empty;
}

// Removes the value and its prefix, then the keys they leave empty up to the hive's root: what
// recording made. A record that names another install stays; its folder goes to *keptFor.
bool deleteVersionValue(const char16_t* key, const QString& prefix, QStringList* keptFor, QString* problem)
{
    const QString owner = machineString(key, kPrefixValue);
    // With neither a prefix nor a version nothing is recorded, and the clean-up may go on. A
    // version without a prefix stays unless the caller's prefix is empty too.
    if (owner != prefix && !(owner.isEmpty() && machineString(key, u"version").isEmpty())) {
        if (keptFor && !keptFor->contains(owner))
            keptFor->append(owner);
        // Keeping another install's record is no failure; the caller goes on to the next key.
        return true;
    }
    HKEY handle = nullptr;
    LSTATUS status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_WRITE, &handle);
    if (status == ERROR_SUCCESS) {
        status = RegDeleteValue(handle, u"version");
        // A missing version must not stop the removal of the prefix, so that a half removed record
        // can be finished by another call.
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
            status = RegDeleteValue(handle, kPrefixValue);
        RegCloseKey(handle);
    }
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
        status = ERROR_SUCCESS;
        // Climbs from the key through its parents, for instance a\b\c, then a\b, then a, and stops
        // at the first that still holds a value or subkey or can't be deleted.
        for (std::u16string path = key; !path.empty() && status == ERROR_SUCCESS && isEmptyKey(path);) {
            status = RegDeleteKey(HKEY_LOCAL_MACHINE, path.c_str());
            const size_t cut = path.rfind(u'\\');
            path.resize(cut == std::u16string::npos ? 0 : cut);
        }
    }
    if (status == ERROR_SUCCESS)
        return true;
    if (problem)
        *problem = registryProblem(status);
    return false;
}

} // namespace

// Puts each component in 8 bits from the top: "1.0.1" with 3 components gives 0x01000100. The
// shift ends the loop after four.
std::uint32_t packVersion(const QString& text, int components)
{
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    std::uint32_t packed = 0;
    int shift = 24;
    QString rest = text;
    for (int i = 0; i < components && shift >= 0; ++i, shift -= 8) {
        const qsizetype dot = rest.indexOf(u'.');
        QString component = dot < 0 ? rest : rest.left(dot);
        const QRegularExpressionMatch m = letter.match(component);
        // Digits before a letter still count, as in "2b", which gives 2. With a leading letter
        // nothing is left and the component becomes 0.
        if (m.hasMatch())
            component.truncate(m.capturedStart());
        bool ok = false;
        const int value = component.toInt(&ok, 10);
        packed |= static_cast<std::uint32_t>(ok ? value : 0) << shift;
        if (dot >= 0)
            rest = rest.mid(dot + 1);
    }
    return packed;
}

// Starts after the V, because packVersion would read "V1" as 0: "V1.02" becomes "1.02" and then
// 0x01020000. A text without the pattern is packed whole.
std::uint32_t packFirmwareText(const QString& text)
{
    static const QRegularExpression version(QStringLiteral("V[0-9].[0-9]"));
    const QRegularExpressionMatch m = version.match(text);
    return packVersion(m.hasMatch() ? text.mid(m.capturedStart() + 1) : text, 2);
}

QString installedDriverVersionText()
{
    return machineString(kDriverKey, u"version");
}

QString installedApplicationsVersionText()
{
    return machineString(kApplicationsKey, u"version");
}

bool recordInstalledVersions(
    const QString& driver, const QString& applications, const QString& prefix, QString* problem)
{
    return setVersionValue(kDriverKey, driver, prefix, problem)
        && setVersionValue(kApplicationsKey, applications, prefix, problem);
}

bool forgetInstalledVersions(const QString& prefix, QStringList* keptFor, QString* problem)
{
    return deleteVersionValue(kDriverKey, prefix, keptFor, problem)
        && deleteVersionValue(kApplicationsKey, prefix, keptFor, problem);
}

InstalledVersions collectInstalledVersions(const QStringList& firmwareTexts)
{
    // Zeroed first, so a firmware slot without a text stays 0.
    InstalledVersions versions {};
    // The position in the list is the slot; texts after kSubFirmware are ignored.
    for (qsizetype i = 0; i < firmwareTexts.size() && i <= kSubFirmware; ++i)
        versions[static_cast<std::size_t>(i)] = packFirmwareText(firmwareTexts[i]);
    // A missing record reads as an empty text, which packs to 0.
    versions[kApplications] = packVersion(installedApplicationsVersionText(), 3);
    versions[kUsbDriver] = packVersion(installedDriverVersionText(), 3);
    return versions;
}

} // namespace qb::updater
