/*
 * Turns an XML update list into the items that are newer than what is installed. The reader walks
 * down from "os" through "updater" to the files, notes and flags inside, pulling from one
 * forward-only stream. Each helper must leave that stream on the end of the element it was given,
 * whether it reads or skips it, or the caller's loop over the siblings would stop early or lose
 * its place. Versions are compared as hexadecimal numbers with the installed ones, which are set
 * anew for each read and shared by the steps below it.
 */
#include "updater/UpdateXmlReader.h"

#include <QLocale>
#include <QSysInfo>
#include <QXmlStreamReader>

namespace qb::updater {

namespace {

bool sameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Hexadecimal packed version from the list; 0 when the text does not convert.
std::uint32_t hexVersion(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    return ok ? value : 0;
}

// A missing attribute gives an empty string. Call it while the stream still stands on the start
// element, as reading on discards the attributes.
QString attribute(const QXmlStreamReader& xml, QLatin1String name)
{
    return xml.attributes().value(name).toString();
}

QString attribute(const QXmlStreamReader& xml, const QString& name)
{
    return xml.attributes().value(name).toString();
}

// Child elements are skipped and their text left out; the default behaviour would raise a stream
// error on one, which ends the whole read.
QString elementText(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::SkipChildElements);
}

// A "file" or "releaseNotes" element: the language rule decides whether it sets the field, the
// English fallback, or nothing.
void readLocalized(QXmlStreamReader& xml, const QString& language, QString& field, QString& english)
{
    // Taken before the text, because reading the text moves the stream to the end element.
    const QString lang = attribute(xml, QLatin1String("lang"));
    const QString text = elementText(xml);
    if (lang.isEmpty() || sameText(lang, language))
        field = text;
    else if (sameText(lang, u"en"))
        english = text;
}

// The document up to its first byte that is not UTF-8, when it is UTF-8 (no byte-order mark of
// another encoding, no other encoding declared). The stream reader refuses such a document as a
// whole before reading anything; cut there, it yields every item completed before the error.
QByteArray validUtf8Part(const QByteArray& document)
{
    // A UTF-16 mark or a leading zero byte means another encoding: cutting by UTF-8 rules would
    // destroy such a document, so it goes to the stream reader whole.
    if (document.startsWith("\xFE\xFF") || document.startsWith("\xFF\xFE")
        || document.startsWith(QByteArray("\0", 1)))
        return document;
    if (document.startsWith("<?xml")) {
        const qsizetype end = document.indexOf("?>");
        const QByteArray declaration = document.left(end < 0 ? document.size() : end).toLower();
        const qsizetype at = declaration.indexOf("encoding");
        // Searching from "encoding" onwards keeps other parts of the declaration from matching.
        // With no encoding declared, the document is checked as UTF-8, the XML default.
        if (at >= 0 && !declaration.mid(at).contains("utf-8") && !declaration.mid(at).contains("utf8"))
            return document;
    }
    qsizetype i = 0;
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(document.at(k)); };
    while (i < document.size()) {
        const unsigned char c = byte(i);
        qsizetype extra = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            break;
        }
        // A sequence that runs past the end counts as invalid, which also keeps the byte reads
        // below in range: with i = 3 and extra = 2, the size must be at least 6.
        if (i + extra >= document.size())
            break;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 following
        // bytes. E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
        std::uint32_t code = c & (0x3F >> extra);
        bool ok = true;
        for (qsizetype k = 1; k <= extra && ok; ++k) {
            ok = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        // Besides broken sequences, this stops at overlong forms (C0 80 decodes to 0, below the
        // minimum of 0x80), at surrogates and at values beyond Unicode.
        if (!ok || code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            break;
        i += extra + 1;
    }
    return i == document.size() ? document : document.left(i);
}

} // namespace

// Judges by the processor architecture alone: "x86_64" and "arm64" give true, "i386" false.
bool isWow64()
{
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

QString systemLanguage()
{
    // The name has the form language_territory, so "de_DE" gives "de"; a name without a bar, such
    // as "C", is kept whole.
    const QString name = QLocale::system().name();
    const qsizetype bar = name.indexOf(u'_');
    return bar < 0 ? name : name.left(bar);
}

UpdateXmlReader::UpdateXmlReader(System system)
    : system_(std::move(system))
{
}

QList<UpdateItem> UpdateXmlReader::read(const QByteArray& document, const InstalledVersions& installed)
{
    installed_ = installed;
    items_.clear();
    QXmlStreamReader xml(validUtf8Part(document));
    // A stream error ends the loop without discarding anything: the items appended before it are
    // still returned.
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"os")
            continue;
        const QString type = attribute(xml, QLatin1String("type"));
        if ((sameText(type, u"win32") && !system_.is64Bit) || (sameText(type, u"win64") && system_.is64Bit))
            readOs(xml);
        else
            xml.skipCurrentElement();
    }
    // Hands the list over and leaves the member empty, so no item carries over into a later read.
    return std::exchange(items_, {});
}

void UpdateXmlReader::readOs(QXmlStreamReader& xml)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == u"updater")
            readUpdater(xml);
        else
            xml.skipCurrentElement();
    }
}

void UpdateXmlReader::readUpdater(QXmlStreamReader& xml)
{
    const QString type = attribute(xml, QLatin1String("type"));
    if (sameText(type, u"firmware"))
        readFirmware(xml);
    else if (sameText(type, u"software"))
        readSoftware(xml);
    else
        xml.skipCurrentElement();
}

void UpdateXmlReader::readFirmware(QXmlStreamReader& xml)
{
    const QString key = attribute(xml, QLatin1String("key"));
    const QString name = attribute(xml, QLatin1String("name"));
    QStringList parts;
    QStringList versions;
    QStringList versionElements;
    // A combined key names several parts, numbered from 1: for "Boot+Main", ver1 belongs to Boot
    // and ver2 to Main. Only newer parts are kept, so with just Boot newer the item shows ver1
    // alone, and flags inside ver2 are not read.
    if (key.contains(u'+')) {
        const QStringList keyParts = key.split(u'+', Qt::SkipEmptyParts);
        for (qsizetype n = 0; n < keyParts.size(); ++n) {
            const QString element = QStringLiteral("ver%1").arg(n + 1);
            const QString version = attribute(xml, element);
            if (isFirmwareNewer(keyParts[n], version)) {
                parts << keyParts[n];
                versions << version;
                versionElements << element;
            }
        }
    } else {
        const QString version = attribute(xml, QLatin1String("ver"));
        if (isFirmwareNewer(key, version)) {
            parts << key;
            versions << version;
        }
    }
    // Nothing here is newer. The element still has to be consumed before returning, so that the
    // caller finds the next updater.
    if (parts.isEmpty()) {
        xml.skipCurrentElement();
        return;
    }
    UpdateItem item;
    // No skip is needed on failure: readItem has already consumed the element, or the stream has
    // an error that ends every loop.
    if (!readItem(xml, versionElements, true, item))
        return;
    if (!name.isEmpty())
        item.info.displayName = name;
    else if (key.contains(u'+'))
        item.info.displayName = QStringLiteral("Firmware (%1)").arg(parts.join(u'/'));
    else
        item.info.displayName = key;
    item.versionText = versions.join(u'/');
    item.info.firmware = 1;
    items_.append(std::move(item));
}

void UpdateXmlReader::readSoftware(QXmlStreamReader& xml)
{
    const QString key = attribute(xml, QLatin1String("key"));
    const QString version = attribute(xml, QLatin1String("ver"));
    const QString name = attribute(xml, QLatin1String("name"));
    QStringList versionElements;
    if (sameText(key, u"Driver")) {
        // A version that does not convert counts as 0 and so can never be newer than the installed
        // one.
        if (hexVersion(version) <= installed_[kUsbDriver]) {
            xml.skipCurrentElement();
            return;
        }
    } else if (sameText(key, u"Tools")) {
        // Tools covers two installed versions, the driver through ver1 and the applications
        // through ver2. One newer version is enough to offer the item, and only the newer ones
        // have their flags read.
        if (hexVersion(attribute(xml, QLatin1String("ver1"))) > installed_[kUsbDriver])
            versionElements << QStringLiteral("ver1");
        if (hexVersion(attribute(xml, QLatin1String("ver2"))) > installed_[kApplications])
            versionElements << QStringLiteral("ver2");
        if (versionElements.isEmpty()) {
            xml.skipCurrentElement();
            return;
        }
    } else {
        xml.skipCurrentElement();
        return;
    }
    UpdateItem item;
    if (!readItem(xml, versionElements, false, item))
        return;
    item.info.displayName = name.isEmpty() ? key : name;
    item.versionText = version;
    items_.append(std::move(item));
}

// Consumes the updater's children in whatever order they come and fills item from them. False
// means the item must be dropped, either for a stream error or because no file was found for it.
bool UpdateXmlReader::readItem(
    QXmlStreamReader& xml, const QStringList& versionElements, bool firmware, UpdateItem& item)
{
    QString englishFile;
    QString englishNotes;
    while (xml.readNextStartElement()) {
        const QStringView element = xml.name();
        if (element == u"file") {
            readLocalized(xml, system_.language, item.file, englishFile);
        } else if (element == u"releaseNotes") {
            readLocalized(xml, system_.language, item.releaseNotes, englishNotes);
        } else if (element == u"flag") {
            // A flag directly under the updater is tested against the installed boot firmware; one
            // inside a version element is tested against the version that element stands for.
            readFlag(xml, installed_[kBootFirmware], item.info);
        } else if (versionElements.contains(element)) {
            const std::uint32_t installed = installedVersionFor(element.toString(), firmware);
            while (xml.readNextStartElement()) {
                if (xml.name() == u"flag")
                    readFlag(xml, installed, item.info);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // An "updater" cut off by an error is not complete: its item is dropped.
    if (xml.hasError())
        return false;
    // The fallback waits until all children are read, since the English entry may come before or
    // after the one in the system's language.
    if (item.file.isEmpty())
        item.file = englishFile;
    if (item.releaseNotes.isEmpty())
        item.releaseNotes = englishNotes;
    // Release notes may be missing, a file may not.
    return !item.file.isEmpty();
}

// Only the first attribute present counts, in the order gt, ge, lt, le, eq; a flag without one
// applies unconditionally. With 0x0110 installed, lt="0120" holds and the flag's contents are
// read, while ge="0120" does not and they are skipped. A limit that does not convert is compared
// as 0.
void UpdateXmlReader::readFlag(QXmlStreamReader& xml, std::uint32_t installed, UpdateItemInfo& info)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    bool holds = true;
    if (attributes.hasAttribute(QLatin1String("gt")))
        holds = installed > hexVersion(attributes.value(QLatin1String("gt")).toString());
    else if (attributes.hasAttribute(QLatin1String("ge")))
        holds = installed >= hexVersion(attributes.value(QLatin1String("ge")).toString());
    else if (attributes.hasAttribute(QLatin1String("lt")))
        holds = installed < hexVersion(attributes.value(QLatin1String("lt")).toString());
    else if (attributes.hasAttribute(QLatin1String("le")))
        holds = installed <= hexVersion(attributes.value(QLatin1String("le")).toString());
    else if (attributes.hasAttribute(QLatin1String("eq")))
        holds = installed == hexVersion(attributes.value(QLatin1String("eq")).toString());
    if (holds)
        readExtras(xml, info);
    else
        xml.skipCurrentElement();
}

// Adds to what earlier flags of the same item left in info, so several flags that hold combine
// their packs, groups and manual mark.
void UpdateXmlReader::readExtras(QXmlStreamReader& xml, UpdateItemInfo& info)
{
    while (xml.readNextStartElement()) {
        const QStringView element = xml.name();
        if (element == u"packNo") {
            bool ok = false;
            const int pack = elementText(xml).toInt(&ok, 10);
            // The flag bit is set together with an appended number, so text that does not convert
            // leaves both alone.
            if (ok) {
                info.packNumbers.append(pack);
                info.flags |= UpdateItemInfo::kHasPackNumbers;
            }
        } else if (element == u"group") {
            readGroup(xml, info);
        } else if (element == u"manual") {
            info.flags |= UpdateItemInfo::kManual;
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
}

void UpdateXmlReader::readGroup(QXmlStreamReader& xml, UpdateItemInfo& info)
{
    // A pair is recorded each time one half is read while the other is already known.
    std::int32_t number = -1;
    // -1 stands for a half not read yet, which lets "no" and "order" come in either order.
    std::int32_t order = -1;
    while (xml.readNextStartElement()) {
        const bool isNumber = xml.name() == u"no";
        if (!isNumber && xml.name() != u"order") {
            xml.skipCurrentElement();
            continue;
        }
        bool ok = false;
        const int value = elementText(xml).toInt(&ok, 10);
        if (!ok)
            continue;
        (isNumber ? number : order) = value;
        if ((isNumber ? order : number) != -1) {
            // The first order for a group stays: no 3, order 1, order 2 leaves 3 with 1. A further
            // "no" 4 would pair with the latest order and record 4 with 2.
            if (!info.groups.contains(number))
                info.groups.insert(number, order);
            info.flags |= UpdateItemInfo::kHasGroups;
        }
    }
}

bool UpdateXmlReader::isFirmwareNewer(const QString& part, const QString& versionText) const
{
    int slot = -1;
    if (sameText(part, u"Boot"))
        slot = kBootFirmware;
    else if (sameText(part, u"Main"))
        slot = kMainFirmware;
    else if (sameText(part, u"Sub"))
        slot = kSubFirmware;
    // An unknown part name leaves the slot at -1 and is never newer; testing that first keeps the
    // index valid.
    return slot >= 0 && installed_[static_cast<std::size_t>(slot)] < hexVersion(versionText);
}

std::uint32_t UpdateXmlReader::installedVersionFor(const QString& versionElement, bool firmware) const
{
    // The number picks a fixed slot whatever the order of the parts in the key: the maker's
    // lists are written against that.
    bool ok = false;
    // Drops the "ver" prefix, so "ver2" gives 2.
    const int n = versionElement.mid(3).toInt(&ok, 10);
    if (!ok)
        return 0;
    // Counts on from the boot slot, so this relies on the three firmware slots being consecutive.
    // For the key "Main+Sub", flags inside ver1 are therefore tested against the boot slot, though
    // isFirmwareNewer compared ver1 with Main.
    if (firmware && n >= 1 && n <= 3)
        return installed_[static_cast<std::size_t>(kBootFirmware + n - 1)];
    if (!firmware && n == 1)
        return installed_[kUsbDriver];
    if (!firmware && n == 2)
        return installed_[kApplications];
    // A number without a slot, such as ver4 from a key of four parts, makes its flags compare
    // against 0.
    return 0;
}

} // namespace qb::updater
