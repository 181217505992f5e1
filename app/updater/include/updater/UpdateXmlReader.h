// Reader of the maker's update list: an XML document naming the current firmware and software
// packages with their versions, downloads, release notes and installation rules. It keeps what
// applies to the running system and returns one item for every package newer than what is
// installed.
//
// The document comes from the network and is not trusted: reading never fails, a document that
// is not well formed yields the items completed before the error (an item whose "updater" did
// not close is dropped), and values that do not convert count as 0 or are ignored.
#pragma once

#include "updater/UpdateItem.h"
#include "updater/Version.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QXmlStreamReader;

namespace qb::updater {

// True when the running system is 64-bit: such a system reads the list's "win64" sections
// (the section names belong to the list format).
bool isWow64();

// The system language as the list's "lang" attributes name it: the system locale's name up to
// its first "_" ("ja" from "ja_JP").
QString systemLanguage();

class UpdateXmlReader {
public:
    // What the reader takes from the running system; tests set both.
    struct System {
        bool is64Bit = isWow64();
        QString language = systemLanguage();
    };

    UpdateXmlReader() = default;
    explicit UpdateXmlReader(System system);

    // The offered items in document order. [any-thread]
    QList<UpdateItem> read(const QByteArray& document, const InstalledVersions& installed);

private:
    void readOs(QXmlStreamReader& xml);
    void readUpdater(QXmlStreamReader& xml);
    void readFirmware(QXmlStreamReader& xml);
    void readSoftware(QXmlStreamReader& xml);
    bool readItem(QXmlStreamReader& xml, const QStringList& versionElements, bool firmware, UpdateItem& item);
    void readFlag(QXmlStreamReader& xml, std::uint32_t installed, UpdateItemInfo& info);
    void readExtras(QXmlStreamReader& xml, UpdateItemInfo& info);
    void readGroup(QXmlStreamReader& xml, UpdateItemInfo& info);
    bool isFirmwareNewer(const QString& part, const QString& versionText) const;
    std::uint32_t installedVersionFor(const QString& versionElement, bool firmware) const;

    System system_;
    InstalledVersions installed_ {};
    QList<UpdateItem> items_;
};

} // namespace qb::updater
