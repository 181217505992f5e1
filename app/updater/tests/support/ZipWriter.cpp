#include "support/ZipWriter.h"

#include <QFile>

#include <minizip/zip.h>

#include <sys/stat.h>

namespace qb::test {

namespace {
constexpr unsigned long kUnixMadeBy = (3ul << 8) | 30;
constexpr unsigned long kDosMadeBy = 20;
} // namespace

ZipEntry unixFile(const std::string& name, const QByteArray& data, unsigned mode, bool deflate)
{
    return { name, data, deflate, kUnixMadeBy, static_cast<unsigned long>(S_IFREG | mode) << 16 };
}

ZipEntry unixFolder(const std::string& name)
{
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
        const int method = e.deflate ? Z_DEFLATED : 0;
        ok = ok
            && zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                   e.deflate ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                   nullptr, 0, e.versionMadeBy, e.utf8Name ? (1u << 11) : 0, 0)
                == ZIP_OK;
        ok = ok
            && zipWriteInFileInZip(zip, e.data.constData(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

qsizetype firstEntryDataOffset(const QByteArray& archive)
{
    auto u16 = [&](qsizetype at) {
        return static_cast<qsizetype>(static_cast<unsigned char>(archive[at]))
            | (static_cast<qsizetype>(static_cast<unsigned char>(archive[at + 1])) << 8);
    };
    if (archive.size() < 30)
        return -1;
    return 30 + u16(26) + u16(28);
}

} // namespace qb::test
