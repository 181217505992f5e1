#include "updater/Decompress.h"

#include "updater/SignatureCheck.h"

#include "FileAt.h"
#include "FileNameBytes.h"

#include "text/CodePage.h"
#include "text/Utf.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qb::updater {

namespace {

constexpr int kBufferSize = 8192;
constexpr uLong kNameBufferSize = 512;
// A link target longer than a path can be is not a link target.
constexpr ZPOS64_T kMaxLinkTarget = PATH_MAX - 1;
// Folder numbers tried before giving up on a base name.
constexpr int kMaxFolderNumber = 9999;
constexpr uLong kUnixHost = 3;
constexpr uLong kUtf8NameFlag = 1u << 11;
constexpr uLong kEncryptedFlag = 1u;
constexpr uLong kStored = 0;
// The entry count of the old end record when the real count does not fit it; with a count of
// exactly this, minizip looks for entries behind the last one.
constexpr ZPOS64_T kSixteenBitCountMark = 0xFFFF;
// A size field of a central record that says "see the zip64 field".
constexpr ZPOS64_T kZip64Mark = 0xFFFFFFFF;
constexpr unsigned kZip64FieldId = 0x0001;
const char kLegacyCodePage[] = "CP932";

// First byte of a two-byte character of the Japanese code page that archive names of packages
// made on Japanese systems are written in.
bool isLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Names of packages made on Unix systems are UTF-8 bytes whether or not the archive says so;
// the two-byte rules apply only to names that are not.
bool isValidUtf8(const std::string& text)
{
    return text::utf8ToUtf16Strict(text).has_value();
}

using Fd = detail::UniqueFd;

// Why an entry or the archive failed: the text the user sees depends on it.
enum class Failure {
    None,
    Corrupted,
    Folder,
    File,
    Cancelled,
    Unsigned,
    OtherPackage,
    Altered,
    ArchiveTooLarge,
    EntryTooLarge
};

struct EntryName {
    bool folder = false;
    std::vector<std::string> folders; // decoded components below the target, "" and "." dropped
    std::string leaf; // decoded file or link name; empty for a folder entry
    QString relativePath() const
    {
        std::string path;
        for (const std::string& folder : folders)
            path += folder + '/';
        path += leaf;
        return QString::fromUtf8(path);
    }
};

// A component in the code page, as UTF-8 for the disk and the list. Bytes the code page does
// not define are taken one character per byte.
std::string decodeLegacy(const std::string& component)
{
    if (const auto wide = text::codePageToUtf16(component, kLegacyCodePage))
        return text::utf16ToUtf8(*wide);
    std::u16string latin1;
    for (const char c : component)
        latin1 += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text::utf16ToUtf8(latin1);
}

// Reads an entry's name into checked, decoded components. False for a name that is absolute,
// climbs with "..", holds a NUL, or (for a file) has no usable last component.
bool parseName(std::string name, bool utf8Flag, EntryName& out)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    const bool utf8 = utf8Flag || isValidUtf8(name);
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!utf8 && isLeadByte(static_cast<unsigned char>(name[i]))) {
            ++i; // a trail byte may be 0x5C and is no separator
            continue;
        }
        if (name[i] == '\\')
            name[i] = '/';
    }
    out.folder = name.size() >= 2 && name.back() == '/'
        && (utf8 || !isLeadByte(static_cast<unsigned char>(name[name.size() - 2])));
    if (name.front() == '/')
        return false;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    if (!out.folder) {
        out.leaf = parts.back();
        parts.pop_back();
    }
    for (std::string& part : parts) {
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            out.folders.push_back(utf8 ? std::move(part) : decodeLegacy(part));
    }
    if (!out.folder) {
        if (out.leaf.empty() || out.leaf == "." || out.leaf == "..")
            return false;
        if (!utf8)
            out.leaf = decodeLegacy(out.leaf);
    }
    for (const std::string& part : out.folders)
        if (part == ".." || part.find('/') != std::string::npos)
            return false;
    return out.leaf.find('/') == std::string::npos;
}

// A link target resolved from a folder `depth` levels below the target folder stays inside it
// when it is relative and any ".." come first and climb at most `depth` levels. A ".." after
// a name is refused: that name may itself be a link, and then ".." would leave from wherever
// the link points.
bool linkTargetStaysInside(const std::string& target, std::size_t depth)
{
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos)
        return false;
    std::size_t climbs = 0;
    bool named = false;
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('/', start);
        if (end == std::string::npos)
            end = target.size();
        const std::string part = target.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (named || ++climbs > depth)
                return false;
        } else {
            named = true;
        }
    }
    return true;
}

// Opens the folder below root named by folders, creating missing levels. A link on the way means
// the entry would write through it.
Failure openFolder(int root, const std::vector<std::string>& folders, Fd& out)
{
    switch (detail::openFolderAt(root, folders, true, out)) {
    case detail::FolderResult::Opened:
        return Failure::None;
    case detail::FolderResult::ThroughLink:
        return Failure::Corrupted;
    case detail::FolderResult::Failed:
        break;
    }
    return Failure::Folder;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isLink(const unz_file_info64& info)
{
    return (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
}

// Moves to the next entry: true when there is one. A count of exactly 0xFFFF may be the real
// count (then minizip finds no entry behind the last) or a count too large for the old record.
bool nextEntry(unzFile zip, ZPOS64_T done, ZPOS64_T total, Failure& failure)
{
    const int next = unzGoToNextFile(zip);
    if (next == UNZ_OK)
        return true;
    if (next != UNZ_END_OF_LIST_OF_FILE && !(total == kSixteenBitCountMark && done >= total))
        failure = Failure::Corrupted;
    return false;
}

constexpr ZPOS64_T kNowhere = ~ZPOS64_T(0);

int clampCount(ZPOS64_T count)
{
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

constexpr qint64 kEndRecordSize = 22;

// An archive without entries is its end record alone, at the file's first byte, where the zip
// library never looks for one: it refuses to open the archive before any count is read. Such a
// record (counts 0, its comment running to the end of the file) is read here.
bool isEmptyArchive(const QString& archivePath)
{
    QFile file;
    const int fd = ::open(detail::fileNameBytes(archivePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    if (!file.isOpen() || file.size() < kEndRecordSize || file.size() > kEndRecordSize + 0xFFFF)
        return false;
    const QByteArray record = file.read(kEndRecordSize);
    if (record.size() != kEndRecordSize || !record.startsWith(QByteArray("PK\x05\x06", 4)))
        return false;
    const auto field = [&](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(record[at]))
            | static_cast<unsigned>(static_cast<unsigned char>(record[at + 1])) << 8;
    };
    // Entries on this disk (8) and in all (10); the comment's length (20).
    return field(8) == 0 && field(10) == 0 && kEndRecordSize + field(20) == file.size();
}

// What the look over the archive found.
struct Survey {
    ZPOS64_T entries = 0;
    std::vector<std::string> written; // raw names of the entries that become files or links
    std::optional<ZPOS64_T> manifestAt; // positions in the central folder
    std::optional<ZPOS64_T> signatureAt;
    std::string tooLarge; // raw name of the entry above the size bound, and its unpacked size
    ZPOS64_T tooLargeSize = 0;
};

quint64 littleEndian(const unsigned char* bytes, int count)
{
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The unpacked size that the current entry's zip64 field gives in place of its marked size
// field. The system's zip library reads no zip64 field of a central record.
std::optional<ZPOS64_T> zip64UnpackedSize(unzFile zip)
{
    unz_file_info64 info {};
    std::vector<unsigned char> extra(0xFFFF);
    if (unzGetCurrentFileInfo64(
            zip, &info, nullptr, 0, extra.data(), static_cast<uLong>(extra.size()), nullptr, 0)
            != UNZ_OK
        || info.uncompressed_size != kZip64Mark)
        return std::nullopt;
    const std::size_t size = std::min<std::size_t>(info.size_file_extra, extra.size());
    for (std::size_t at = 0; at + 4 <= size;) {
        const quint64 id = littleEndian(&extra[at], 2);
        const std::size_t length = littleEndian(&extra[at + 2], 2);
        if (at + 4 + length > size)
            return std::nullopt;
        // The unpacked size comes first: it is there whenever its field is marked.
        if (id == kZip64FieldId)
            return length >= 8 ? std::optional<ZPOS64_T>(littleEndian(&extra[at + 4], 8)) : std::nullopt;
        at += 4 + length;
    }
    return std::nullopt;
}

// Refuses an entry above the bound by name, with its size. One whose sizes are marked for the
// zip64 field is read wrong by the zip library whatever its real size: below the bound it is
// corrupted.
Failure checkEntrySize(unzFile zip, const unz_file_info64& info, const std::string& name,
    const ExtractLimits& limits, Survey& out)
{
    const bool zip64 = info.uncompressed_size == kZip64Mark || info.compressed_size == kZip64Mark;
    const std::optional<ZPOS64_T> size
        = info.uncompressed_size == kZip64Mark ? zip64UnpackedSize(zip) : info.uncompressed_size;
    if (size && *size > static_cast<ZPOS64_T>(limits.maxEntryBytes)) {
        out.tooLarge = name;
        out.tooLargeSize = *size;
        return Failure::EntryTooLarge;
    }
    return zip64 ? Failure::Corrupted : Failure::None;
}

// Looks over every entry before anything is written.
Failure survey(unzFile zip, qint64 archiveSize, ZPOS64_T total, const ExtractLimits& limits, Survey& out)
{
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return Failure::Corrupted;
    std::vector<std::pair<ZPOS64_T, ZPOS64_T>> ranges; // compressed data: start, end
    ZPOS64_T unpacked = 0;
    Failure failure = Failure::None;
    do {
        unz_file_info64 info {};
        char rawName[kNameBufferSize] = {};
        if (unzGetCurrentFileInfo64(zip, &info, rawName, kNameBufferSize, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.size_filename >= kNameBufferSize)
            return Failure::Corrupted;
        if (++out.entries > static_cast<ZPOS64_T>(limits.maxEntries))
            return Failure::Corrupted;
        const std::string name(rawName, info.size_filename);
        if (const Failure f = checkEntrySize(zip, info, name, limits, out); f != Failure::None)
            return f;
        // Other methods would be written as their compressed bytes; encrypted data is no file.
        if ((info.compression_method != kStored && info.compression_method != Z_DEFLATED)
            || (info.flag & kEncryptedFlag))
            return Failure::Corrupted;
        unpacked += info.uncompressed_size;
        if (unpacked > static_cast<ZPOS64_T>(limits.maxTotalBytes)
            || unpacked / static_cast<ZPOS64_T>(std::max<qint64>(archiveSize, 1))
                >= static_cast<ZPOS64_T>(limits.maxRatio))
            return Failure::Corrupted;
        if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK)
            return Failure::Corrupted;
        const ZPOS64_T start = unzGetCurrentFileZStreamPos64(zip);
        unzCloseCurrentFile(zip);
        const ZPOS64_T end = start + info.compressed_size;
        if (end < start || end > static_cast<ZPOS64_T>(archiveSize))
            return Failure::Corrupted;
        if (end > start)
            ranges.emplace_back(start, end);
        if (name == kManifestEntry || name == kManifestSignatureEntry) {
            std::optional<ZPOS64_T>& at = name == kManifestEntry ? out.manifestAt : out.signatureAt;
            // Two of them: no telling which one was signed.
            at = at ? kNowhere : unzGetOffset64(zip);
        }
        EntryName parsed;
        if (!parseName(name, (info.flag & kUtf8NameFlag) != 0, parsed))
            return Failure::Corrupted;
        if (!parsed.folder)
            out.written.push_back(name);
    } while (nextEntry(zip, out.entries, total, failure));
    if (failure != Failure::None)
        return failure;
    // Entries sharing compressed data make an archive unpack to far more than it holds.
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            return Failure::Corrupted;
    return Failure::None;
}

// The whole data of the entry at a central folder position, when it is at most limit bytes.
std::optional<QByteArray> readEntryAt(unzFile zip, ZPOS64_T position, qsizetype limit)
{
    unz_file_info64 info {};
    if (unzSetOffset64(zip, position) != UNZ_OK
        || unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || info.uncompressed_size > static_cast<ZPOS64_T>(limit) || unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    QByteArray data(static_cast<qsizetype>(info.uncompressed_size), Qt::Uninitialized);
    const int n = unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
    char extra = 0;
    const bool more = unzReadCurrentFile(zip, &extra, 1) != 0;
    const bool checked = unzCloseCurrentFile(zip) == UNZ_OK;
    if (n != data.size() || more || !checked)
        return std::nullopt;
    return data;
}

// An entry's name as the person sees it.
QString displayName(const std::string& raw)
{
    EntryName name;
    return parseName(raw, false, name) ? name.relativePath() : QString::fromLatin1(raw);
}

// The signed manifest, when it verifies, describes the package offered and lists exactly the
// entries the archive unpacks. altered names an entry that is not as listed.
Failure checkPackage(unzFile zip, const Survey& survey, const PackageCheck& check,
    std::optional<PackageManifest>& manifest, std::string& altered)
{
    if (!survey.manifestAt || !survey.signatureAt || *survey.manifestAt == kNowhere
        || *survey.signatureAt == kNowhere)
        return Failure::Unsigned;
    const std::optional<QByteArray> bytes = readEntryAt(zip, *survey.manifestAt, kMaxManifestSize);
    const std::optional<QByteArray> signature = readEntryAt(zip, *survey.signatureAt, kMaxSignatureSize);
    if (!bytes || !signature || !verifySignature(*bytes, *signature, check.keysPath))
        return Failure::Unsigned;
    manifest = PackageManifest::parse(*bytes);
    if (!manifest || !manifest->describes(check.packageName, check.versions))
        return Failure::OtherPackage;
    std::set<std::string> unpacked;
    for (const std::string& name : survey.written) {
        if (name == kManifestEntry || name == kManifestSignatureEntry)
            continue;
        if (!unpacked.insert(name).second || !manifest->digests.count(name)) {
            altered = name;
            return Failure::Altered;
        }
    }
    for (const auto& listed : manifest->digests) {
        if (!unpacked.count(listed.first)) {
            altered = listed.first;
            return Failure::Altered;
        }
    }
    return Failure::None;
}

class Extraction {
public:
    Extraction(unzFile zip, int root, const QString& targetFolder, const std::atomic<bool>& cancel,
        const PackageManifest* manifest, VerifiedPackage& package, std::string& altered, QString& error)
        : zip_(zip)
        , root_(root)
        , targetFolder_(targetFolder)
        , cancel_(cancel)
        , manifest_(manifest)
        , package_(package)
        , altered_(altered)
        , error_(error)
    {
    }

    // Unpacks the current entry. Appends what it made to files.
    Failure entry(QStringList& files)
    {
        unz_file_info64 info {};
        char rawName[kNameBufferSize] = {};
        if (unzGetCurrentFileInfo64(zip_, &info, rawName, kNameBufferSize, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Failure::Corrupted;
        // A name that does not fit the buffer arrives cut and unterminated.
        if (info.size_filename >= kNameBufferSize)
            return Failure::Corrupted;
        const std::string raw(rawName, info.size_filename);
        if (manifest_ && (raw == kManifestEntry || raw == kManifestSignatureEntry))
            return Failure::None;
        EntryName name;
        if (!parseName(raw, (info.flag & kUtf8NameFlag) != 0, name))
            return Failure::Corrupted;
        Fd parent;
        if (const Failure f = openFolder(root_, name.folders, parent); f != Failure::None)
            return f;
        if (name.folder) {
            if (manifest_ && !name.folders.empty())
                package_.entries.append({ name.relativePath().chopped(1), PackageEntry::Kind::Folder, {} });
            return Failure::None;
        }
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            return Failure::Corrupted;
        const QString path = targetFolder_ + name.relativePath();
        files.append(path);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        written_ = 0;
        Failure f = isLink(info) ? writeLink(info, parent.get(), name, digest)
                                 : writeFile(parent.get(), name.leaf, digest);
        const int closed = unzCloseCurrentFile(zip_);
        if (f != Failure::None)
            return f;
        // A checksum mismatch, or data other than what the maker signed: what was written goes.
        Failure result = closed == UNZ_OK ? Failure::None : Failure::Corrupted;
        if (result == Failure::None && manifest_) {
            const auto listed = manifest_->digests.find(raw);
            const QByteArray made = digest.result();
            if (listed != manifest_->digests.end() && listed->second == made) {
                package_.entries.append({ name.relativePath(),
                    isLink(info) ? PackageEntry::Kind::Link : PackageEntry::Kind::File, made, written_ });
            } else {
                altered_ = raw;
                result = Failure::Altered;
            }
        }
        if (result != Failure::None)
            ::unlinkat(parent.get(), name.leaf.c_str(), 0);
        return result;
    }

private:
    Failure writeFile(int parent, const std::string& leaf, QCryptographicHash& digest)
    {
        Fd out(::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0) {
            if (errno == ELOOP)
                return Failure::Corrupted; // the name is a link made by an earlier entry
            error_ = systemErrorText(errno);
            return Failure::File;
        }
        Failure failure = copyData(out.get(), digest);
        if (failure == Failure::None && ::close(out.release()) != 0) {
            error_ = systemErrorText(errno);
            failure = Failure::File;
        }
        if (failure != Failure::None) {
            out.reset();
            ::unlinkat(parent, leaf.c_str(), 0);
        }
        return failure;
    }

    Failure copyData(int out, QCryptographicHash& digest)
    {
        for (;;) {
            // A cancel stops within a large entry, not only between entries.
            if (cancel_.load())
                return Failure::Cancelled;
            const int n = unzReadCurrentFile(zip_, buffer_, kBufferSize);
            if (n < 0)
                return Failure::Corrupted;
            if (n == 0)
                break;
            digest.addData(QByteArrayView(buffer_, n));
            if (!detail::writeAll(out, buffer_, static_cast<std::size_t>(n))) {
                error_ = systemErrorText(errno);
                return Failure::File;
            }
            written_ += n;
        }
        struct stat st { };
        if (::fstat(out, &st) == 0)
            ::fchmod(out, (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH);
        return Failure::None;
    }

    Failure writeLink(
        const unz_file_info64& info, int parent, const EntryName& name, QCryptographicHash& digest)
    {
        if (info.uncompressed_size > kMaxLinkTarget)
            return Failure::Corrupted;
        std::string target;
        for (;;) {
            const int n = unzReadCurrentFile(zip_, buffer_, kBufferSize);
            if (n < 0)
                return Failure::Corrupted;
            if (n == 0)
                break;
            target.append(buffer_, static_cast<std::size_t>(n));
            if (target.size() > kMaxLinkTarget)
                return Failure::Corrupted;
        }
        digest.addData(QByteArrayView(target.data(), static_cast<qsizetype>(target.size())));
        written_ = static_cast<qint64>(target.size());
        if (!linkTargetStaysInside(target, name.folders.size()))
            return Failure::Corrupted;
        if (::symlinkat(target.c_str(), parent, name.leaf.c_str()) != 0) {
            if (errno == EEXIST)
                return Failure::Corrupted;
            error_ = systemErrorText(errno);
            return Failure::File;
        }
        return Failure::None;
    }

    unzFile zip_;
    int root_;
    const QString& targetFolder_;
    const std::atomic<bool>& cancel_;
    const PackageManifest* manifest_;
    VerifiedPackage& package_;
    std::string& altered_;
    QString& error_;
    qint64 written_ = 0; // bytes of the entry in hand: the file's, or its link's target text
    char buffer_[kBufferSize];
};

} // namespace

QString Decompress::corruptedText(const QString& archivePath)
{
    return tr("Failed to extract.\nThe file %1 is corrupted. Try to download again.").arg(archivePath);
}

QString Decompress::folderErrorText()
{
    return tr("Could not create directory.");
}

QString Decompress::unsignedText(const QString& archivePath)
{
    return tr("Failed to extract.\nThe file %1 does not carry a valid signature of the maker.")
        .arg(archivePath);
}

QString Decompress::otherPackageText(const QString& archivePath)
{
    return tr("Failed to extract.\nThe file %1 is not the package or version that the update list offers.")
        .arg(archivePath);
}

QString Decompress::alteredText(const QString& archivePath, const QString& entry)
{
    return tr("Failed to extract.\nIn the file %1, %2 differs from what the maker signed. Try to download "
              "again.")
        .arg(archivePath, entry);
}

QString Decompress::archiveTooLargeText(const QString& archivePath, qint64 size, qint64 bound)
{
    return tr("Failed to extract.\nThe file %1 is %2 bytes; a package may have at most %3 bytes.")
        .arg(archivePath, QLocale().toString(size), QLocale().toString(bound));
}

QString Decompress::entryTooLargeText(
    const QString& archivePath, const QString& entry, quint64 size, qint64 bound)
{
    return tr("Failed to extract.\nIn the file %1, %2 is %3 bytes; an entry may have at most %4 bytes.")
        .arg(archivePath, entry, QLocale().toString(size), QLocale().toString(bound));
}

QString Decompress::claimTargetFolder(const QString& archivePath)
{
    const QFileInfo archive(archivePath);
    const QString base = archive.absolutePath() + u'/' + archive.completeBaseName();
    // mkdir is the claim: two extractions of one base name never share a folder.
    for (int n = 0; n <= kMaxFolderNumber; ++n) {
        const QString candidate = n == 0 ? base : base + QString::number(n);
        if (::mkdir(detail::fileNameBytes(candidate).constData(), 0777) == 0)
            return candidate + u'/';
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool Decompress::extract(const QString& archivePath, const QString& folder, QStringList& files)
{
    const QString targetFolder = folder.endsWith(u'/') ? folder : folder + u'/';
    error_.clear();
    package_ = {};
    std::string altered;
    Failure failure = Failure::None;
    const QByteArray nativeArchive = detail::fileNameBytes(archivePath);
    struct stat archiveStat { };
    const bool exists = ::stat(nativeArchive.constData(), &archiveStat) == 0;
    // Refused before it is opened: the entries of a larger archive may start where the zip
    // library cannot find them.
    const bool tooLarge
        = exists && S_ISREG(archiveStat.st_mode) && archiveStat.st_size > limits_.maxArchiveBytes;
    unzFile zip = exists && !tooLarge ? unzOpen64(nativeArchive.constData()) : nullptr;
    Survey found;
    if (tooLarge) {
        failure = Failure::ArchiveTooLarge;
    } else if (!zip) {
        // A count of 0 is still a count: it is said before the archive fails.
        if (S_ISREG(archiveStat.st_mode) && isEmptyArchive(archivePath))
            Q_EMIT progress(0, 0);
        failure = Failure::Corrupted;
    } else {
        unz_global_info64 global {};
        if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
            failure = Failure::Corrupted;
        } else {
            // Said before anything is looked at: an archive whose count is 0 reports 0 of 0, then fails.
            int total = clampCount(global.number_entry);
            Q_EMIT progress(0, total);
            Fd root(::open(detail::fileNameBytes(targetFolder).constData(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            std::optional<PackageManifest> manifest;
            failure = root.get() < 0 ? Failure::Folder
                                     : survey(zip, archiveStat.st_size, global.number_entry, limits_, found);
            if (failure == Failure::None && check_)
                failure = checkPackage(zip, found, *check_, manifest, altered);
            if (failure == Failure::None && unzGoToFirstFile(zip) != UNZ_OK)
                failure = Failure::Corrupted;
            if (failure == Failure::None) {
                // A count of 0xFFFF may stand for more entries than it says.
                total = std::max(total, clampCount(found.entries));
                if (check_)
                    package_.folder = targetFolder;
                Extraction extraction(zip, root.get(), targetFolder, cancel_, manifest ? &*manifest : nullptr,
                    package_, altered, error_);
                ZPOS64_T done = 0;
                do {
                    failure = extraction.entry(files);
                    if (failure != Failure::None)
                        break;
                    ++done;
                    Q_EMIT progress(clampCount(done), total);
                } while (!cancel_.load() && done < found.entries
                    && nextEntry(zip, done, global.number_entry, failure));
            }
        }
        unzClose(zip);
    }
    if (failure == Failure::None && !cancel_.load())
        return true;
    files.clear();
    package_ = {};
    switch (failure) {
    case Failure::Folder:
        error_ = folderErrorText();
        break;
    case Failure::Unsigned:
        error_ = unsignedText(archivePath);
        break;
    case Failure::OtherPackage:
        error_ = otherPackageText(archivePath);
        break;
    case Failure::Altered:
        error_ = alteredText(archivePath, displayName(altered));
        break;
    case Failure::ArchiveTooLarge:
        error_ = archiveTooLargeText(archivePath, archiveStat.st_size, limits_.maxArchiveBytes);
        break;
    case Failure::EntryTooLarge:
        error_ = entryTooLargeText(
            archivePath, displayName(found.tooLarge), found.tooLargeSize, limits_.maxEntryBytes);
        break;
    case Failure::File:
        if (!error_.isEmpty())
            break;
        [[fallthrough]];
    default:
        error_ = corruptedText(archivePath);
    }
    return false;
}

} // namespace qb::updater
