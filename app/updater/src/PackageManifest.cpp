/*
 * Reads a package manifest and compares it with what was offered. parse() goes through the text
 * line by line, accepts package, version and sha256 lines, and gives up at the first fault, with
 * the reason in why. describes() then checks the parsed name and versions against the offered
 * ones.
 */
#include "updater/PackageManifest.h"

#include <QList>

namespace qb::updater {

namespace {

constexpr qsizetype kDigestHexLength = 64;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Versions that both read as hexadecimal compare by value, so 0A equals a. If either does not, as
// with 1.2, the texts must be identical.
bool sameVersion(const QString& a, const QString& b)
{
    bool okA = false;
    bool okB = false;
    const uint va = a.toUInt(&okA, 16);
    const uint vb = b.toUInt(&okB, 16);
    return okA && okB ? va == vb : a == b;
}

std::optional<PackageManifest> refuse(QString* why, const char* text)
{
    if (why)
        *why = QString::fromLatin1(text);
    return std::nullopt;
}

} // namespace

std::optional<PackageManifest> PackageManifest::parse(const QByteArray& bytes, QString* why)
{
    if (bytes.size() > kMaxManifestSize)
        return refuse(why, "manifest too large");
    PackageManifest manifest;
    bool named = false;
    for (QByteArray line : bytes.split('\n')) {
        // One trailing carriage return is dropped, so CRLF files parse; one left elsewhere in the
        // line is refused below.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.contains('\0') || line.contains('\r'))
            return refuse(why, "control character in a line");
        if (line.startsWith("package ")) {
            const QByteArray name = line.mid(8);
            if (named || name.isEmpty())
                return refuse(why, "package named twice or not at all");
            named = true;
            manifest.package = QString::fromUtf8(name);
        } else if (line.startsWith("version ")) {
            const QByteArray version = line.mid(8);
            if (version.isEmpty() || version.contains(' '))
                return refuse(why, "malformed version");
            manifest.versions << QString::fromUtf8(version);
        } else if (line.startsWith("sha256 ")) {
            const QByteArray hex = line.mid(7, kDigestHexLength);
            // The prefix takes 7 characters and the digest 64, so the space sits at index 71 and
            // the name starts at 72. With a name of at least one character the line has 73 or
            // more.
            if (hex.size() != kDigestHexLength || !std::all_of(hex.cbegin(), hex.cend(), isHexDigit)
                || line.size() < 7 + kDigestHexLength + 2 || line.at(7 + kDigestHexLength) != ' ')
                return refuse(why, "malformed digest line");
            const QByteArray name = line.mid(7 + kDigestHexLength + 1);
            if (name == kManifestEntry || name == kManifestSignatureEntry)
                return refuse(why, "the manifest lists itself");
            // emplace() does not overwrite, so a repeated name shows up as a failed insert.
            if (!manifest.digests.emplace(name.toStdString(), QByteArray::fromHex(hex)).second)
                return refuse(why, "an entry is listed twice");
        } else {
            return refuse(why, "unknown line");
        }
    }
    if (!named || manifest.versions.isEmpty())
        return refuse(why, "no package name or no version");
    return manifest;
}

// Every offered version must be listed; the manifest may list more. An empty offer matches
// nothing.
bool PackageManifest::describes(const QString& packageName, const QStringList& offeredVersions) const
{
    if (package != packageName || offeredVersions.isEmpty())
        return false;
    for (const QString& offered : offeredVersions) {
        if (!std::any_of(versions.cbegin(), versions.cend(),
                [&](const QString& version) { return sameVersion(version, offered); }))
            return false;
    }
    return true;
}

} // namespace qb::updater
