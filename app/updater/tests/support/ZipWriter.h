// Writes zip archives entry by entry with chosen names, attributes and compression, so that
// tests can make the archives that packing tools never make.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace qb::test {

struct ZipEntry {
    std::string name; // raw bytes as stored
    QByteArray data;
    bool deflate = false;
    unsigned long versionMadeBy = 0; // host in the high byte: 0 DOS/Windows, 3 Unix
    unsigned long externalAttributes = 0;
    bool utf8Name = false;
    // >= 0: data is written as it is under this compression method (12: bzip2), declaring
    // rawSize unpacked bytes with the checksum rawCrc.
    int rawMethod = -1;
    unsigned long rawSize = 0;
    unsigned long rawCrc = 0;
    // >= 0: the central record marks both sizes for its zip64 field, which gives this as the
    // unpacked size and the real compressed one.
    qint64 zip64Size = -1;
};

// A Unix-made file with the given mode, a folder, and a symbolic link.
ZipEntry unixFile(
    const std::string& name, const QByteArray& data, unsigned mode = 0644, bool deflate = false);
ZipEntry unixFolder(const std::string& name);
ZipEntry unixLink(const std::string& name, const std::string& target);
// A Windows-made entry with the given attribute bits.
ZipEntry windowsFile(const std::string& name, const QByteArray& data, unsigned long attributes = 0x20);

bool writeZip(const QString& path, const std::vector<ZipEntry>& entries);

// An archive of copies entries named "e00000", "e00001", ... that all share the compressed data
// of one deflated entry holding data.
bool writeOverlappingZip(const QString& path, const QByteArray& data, int copies);

// Offset of the first entry's data in an archive written by writeZip (local header + name).
qsizetype firstEntryDataOffset(const QByteArray& archive);

} // namespace qb::test
