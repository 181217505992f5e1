/*
 * Writes zip archives entry by entry with minizip, then edits the finished bytes for what is not
 * written that way: foreign method numbers, sizes stated in zip64 fields and many central records
 * sharing one local entry. The edits find their way from the end record to the central folder and
 * from there to the local headers. They count on the end record being the last 22 bytes, which
 * holds because the archives are closed without a comment. The entry makers only fill in ZipEntry
 * values; writeZip does the writing.
 */
#include "support/ZipWriter.h"

#include <QFile>

#include <minizip/zip.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace qb::test {

namespace {
// The high byte names the system, 3 for Unix, and the low byte the zip version, 30 for 3.0. With
// Unix named, the upper half of the external attributes is read as a file mode.
constexpr unsigned long kUnixMadeBy = (3ul << 8) | 30;
constexpr unsigned long kDosMadeBy = 20;

quint32 readU16(const QByteArray& b, qsizetype at)
{
    // Through unsigned char because char may be signed: a byte of 0xE9 would otherwise widen to a
    // negative number and set all the upper bits.
    return static_cast<quint32>(static_cast<unsigned char>(b[at]))
        | (static_cast<quint32>(static_cast<unsigned char>(b[at + 1])) << 8);
}

quint32 readU32(const QByteArray& b, qsizetype at)
{
    return readU16(b, at) | (readU16(b, at + 2) << 16);
}

void writeU16(QByteArray& b, qsizetype at, quint32 v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void writeU32(QByteArray& b, qsizetype at, quint32 v)
{
    writeU16(b, at, v & 0xFFFF);
    writeU16(b, at + 2, v >> 16);
}

QByteArray littleEndian64(quint64 v)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// Hands patch the archive and the central record of each entry in turn; patch returns how many
// bytes it inserted into the record, which the end record's size of the central folder gains.
bool patchCentralRecords(const QString& path, const std::vector<ZipEntry>& entries,
    const std::function<qsizetype(QByteArray&, qsizetype, const ZipEntry&)>& patch)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.size() < 22 || readU32(bytes, bytes.size() - 22) != 0x06054b50)
        return false;
    // Offset 16 of the end record holds the start of the central folder. Its records stand in the
    // order the entries were written, so both are walked in step.
    qsizetype at = readU32(bytes, bytes.size() - 22 + 16);
    qsizetype inserted = 0;
    for (const ZipEntry& e : entries) {
        if (at + 46 > bytes.size() || readU32(bytes, at) != 0x02014b50)
            return false;
        inserted += patch(bytes, at, e);
        // The lengths of name, extra field and comment are read after patch ran, so an inserted
        // field is stepped over too. A six-letter name with a 20-byte field gives 46 + 6 + 20 =
        // 72.
        at += 46 + readU16(bytes, at + 28) + readU16(bytes, at + 30) + readU16(bytes, at + 32);
    }
    // Worked out anew because insertions have moved the end record. The folder's start stays
    // right, as they all lie behind it.
    const qsizetype end = bytes.size() - 22;
    writeU32(bytes, end + 12, readU32(bytes, end + 12) + static_cast<quint32>(inserted));
    // The bytes never get fewer, so writing from the start leaves no old tail behind.
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

// Puts an entry's raw method into its local and central headers.
qsizetype patchMethod(QByteArray& bytes, qsizetype at, const ZipEntry& e)
{
    if (e.rawMethod >= 0) {
        writeU16(bytes, at + 10, static_cast<quint32>(e.rawMethod));
        // Offset 42 of the central record points to the local header, which lies before the
        // central folder and so is not moved by insertions.
        writeU16(bytes, readU32(bytes, at + 42) + 8, static_cast<quint32>(e.rawMethod));
    }
    return 0;
}

// Moves an entry's sizes into a zip64 field of its central record.
qsizetype patchZip64(QByteArray& bytes, qsizetype at, const ZipEntry& e)
{
    if (e.zip64Size < 0)
        return 0;
    // Field id 1, length 16, then the claimed full size and the real compressed size, 20 bytes in
    // all. The compressed size must be read here, before the line below overwrites it.
    const QByteArray field = QByteArray("\x01\x00\x10\x00", 4)
        + littleEndian64(static_cast<quint64>(e.zip64Size)) + littleEndian64(readU32(bytes, at + 20));
    bytes.insert(at + 46 + readU16(bytes, at + 28), field);
    // All ones in a 32-bit size sends the reader to the zip64 field for the value. The local
    // header keeps its own sizes.
    writeU32(bytes, at + 20, 0xFFFFFFFF);
    writeU32(bytes, at + 24, 0xFFFFFFFF);
    writeU16(bytes, at + 30, readU16(bytes, at + 30) + static_cast<quint32>(field.size()));
    return field.size();
}

} // namespace

ZipEntry unixFile(const std::string& name, const QByteArray& data, unsigned mode, bool deflate)
{
    // The file type and mode go in the upper 16 bits: a regular file of mode 0644 is 0x81A4,
    // stored as 0x81A40000.
    return { name, data, deflate, kUnixMadeBy, static_cast<unsigned long>(S_IFREG | mode) << 16 };
}

ZipEntry unixFolder(const std::string& name)
{
    // 0x10 is the DOS folder attribute, for readers that ignore the Unix mode. The name is used as
    // given, so the caller supplies its trailing slash.
    return { name, {}, false, kUnixMadeBy, (static_cast<unsigned long>(S_IFDIR | 0755) << 16) | 0x10 };
}

ZipEntry unixLink(const std::string& name, const std::string& target)
{
    return { name, QByteArray::fromStdString(target), false, kUnixMadeBy,
        static_cast<unsigned long>(S_IFLNK | 0777) << 16 };
}

ZipEntry windowsFile(const std::string& name, const QByteArray& data, unsigned long attributes)
{
    return { name, data, false, kDosMadeBy, attributes };
}

bool writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info {};
        info.external_fa = e.externalAttributes;
        // An entry of another method is written stored and its method patched in afterwards.
        const bool raw = e.rawMethod >= 0;
        const int method = raw ? 0 : (e.deflate ? Z_DEFLATED : 0);
        // After a failure ok skips the remaining minizip calls, but the loop runs out and the
        // archive is still closed below. Bit 11 of the flags marks the name as UTF-8.
        ok = ok
            && zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                   e.deflate ? Z_DEFAULT_COMPRESSION : 0, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                   Z_DEFAULT_STRATEGY, nullptr, 0, e.versionMadeBy, e.utf8Name ? (1u << 11) : 0, 0)
                == ZIP_OK;
        ok = ok
            && zipWriteInFileInZip(zip, e.data.constData(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
        // In raw mode minizip does not work out size and checksum itself, so the entry's own
        // rawSize and rawCrc are recorded, whether they fit the data or not.
        ok = ok
            && (raw ? zipCloseFileInZipRaw64(zip, e.rawSize, e.rawCrc) : zipCloseFileInZip(zip)) == ZIP_OK;
    }
    // zipClose stands first so that it runs, and frees the handle, even when ok is already false.
    if (zipClose(zip, nullptr) != ZIP_OK || !ok)
        return false;
    if (std::none_of(entries.begin(), entries.end(),
            [](const ZipEntry& e) { return e.rawMethod >= 0 || e.zip64Size >= 0; }))
        return true;
    return patchCentralRecords(path, entries, [](QByteArray& bytes, qsizetype at, const ZipEntry& e) {
        // The two calls may run in either order: patchMethod writes only ahead of the place where
        // patchZip64 inserts.
        return patchMethod(bytes, at, e) + patchZip64(bytes, at, e);
    });
}

bool writeOverlappingZip(const QString& path, const QByteArray& data, int copies)
{
    // The end record counts entries in 16 bits, and 65535 is kept as the zip64 mark, so 65534 is
    // the most it can state.
    if (copies < 1 || copies > 65534 || !writeZip(path, { unixFile("e00000", data, 0644, true) }))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    // No comment: the end record is the last 22 bytes.
    const qsizetype end = bytes.size() - 22;
    if (end < 0 || readU32(bytes, end) != 0x06054b50)
        return false;
    const qsizetype size = readU32(bytes, end + 12);
    const qsizetype offset = readU32(bytes, end + 16);
    const QByteArray record = bytes.mid(offset, size);
    QByteArray central;
    for (int i = 0; i < copies; ++i) {
        QByteArray copy = record;
        // Always six characters, as i is at most 65533, so the new name fits over "e00000" and the
        // record's lengths stay true. The local header offset is left alone, which makes all
        // copies share the same data.
        const QByteArray name = QByteArray("e") + QByteArray::number(i).rightJustified(5, '0');
        copy.replace(46, 6, name);
        central += copy;
    }
    QByteArray tail = bytes.mid(end);
    writeU16(tail, 8, static_cast<quint32>(copies));
    writeU16(tail, 10, static_cast<quint32>(copies));
    // The 32-bit folder size, written as two halves: 2000 records of 52 bytes make 104000, stored
    // as 0x9640 and 1. The folder's offset needs no change, since the bytes before it stay the
    // same.
    writeU16(tail, 12, static_cast<quint32>(central.size() & 0xFFFF));
    writeU16(tail, 14, static_cast<quint32>(central.size() >> 16));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes.left(offset) + central + tail) > 0;
}

qsizetype firstEntryDataOffset(const QByteArray& archive)
{
    if (archive.size() < 30)
        return -1;
    // A local header has 30 fixed bytes, then the name and extra field, whose lengths stand at 26
    // and 28. For "package.manifest" without an extra field the data starts at 46.
    return 30 + readU16(archive, 26) + readU16(archive, 28);
}

} // namespace qb::test
