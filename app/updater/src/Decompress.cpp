#include "updater/Decompress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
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
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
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
            return false;
        }
        if (i + extra >= text.size())
            return false;
        std::uint32_t code = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (t & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Why an entry failed: the text the user sees depends on it.
enum class Failure { None, Corrupted, Folder, File };

struct EntryName {
    std::vector<std::string> folders; // folder components below the target, "" and "." dropped
    std::string leaf; // file or link name; empty for a folder entry
};

// Splits a name (separators already "/") into checked components. False for a name that is
// absolute, climbs with "..", or (for a file) has no usable last component.
bool splitName(const std::string& name, bool folder, EntryName& out)
{
    if (name.empty() || name.front() == '/')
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
    if (!folder) {
        out.leaf = parts.back();
        parts.pop_back();
        if (out.leaf.empty() || out.leaf == "." || out.leaf == "..")
            return false;
    }
    for (std::string& part : parts) {
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            out.folders.push_back(std::move(part));
    }
    return true;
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

// Opens the folder below root named by folders, creating missing levels, without following a
// link at any level. A link on the way means the entry would write through it.
Failure openFolder(int root, const std::vector<std::string>& folders, Fd& out)
{
    Fd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (current.get() < 0)
        return Failure::Folder;
    for (const std::string& part : folders) {
        if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            return Failure::Folder;
        const int next
            = ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st { };
            if (::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return Failure::Corrupted;
            return Failure::Folder;
        }
        current.reset(next);
    }
    out.reset(::fcntl(current.get(), F_DUPFD_CLOEXEC, 0));
    return out.get() < 0 ? Failure::Folder : Failure::None;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Extraction {
public:
    Extraction(unzFile zip, int root, const QString& targetFolder, QString& error)
        : zip_(zip)
        , root_(root)
        , targetFolder_(targetFolder)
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
        std::string name(rawName, info.size_filename);
        if (name.find('\0') != std::string::npos)
            return Failure::Corrupted;
        const bool utf8 = (info.flag & kUtf8NameFlag) != 0 || isValidUtf8(name);
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (!utf8 && isLeadByte(static_cast<unsigned char>(name[i]))) {
                ++i; // a trail byte may be 0x5C and is no separator
                continue;
            }
            if (name[i] == '\\')
                name[i] = '/';
        }
        const bool folder = name.size() >= 2 && name.back() == '/'
            && (utf8 || !isLeadByte(static_cast<unsigned char>(name[name.size() - 2])));
        EntryName parts;
        if (!splitName(name, folder, parts))
            return Failure::Corrupted;
        Fd parent;
        if (const Failure f = openFolder(root_, parts.folders, parent); f != Failure::None)
            return f;
        if (folder)
            return Failure::None;
        if (info.flag & kEncryptedFlag)
            return Failure::Corrupted;
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            return Failure::Corrupted;
        const QString path = targetFolder_ + QFile::decodeName(QByteArray::fromStdString(name));
        files.append(path);
        const bool link = (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
        const Failure f = link ? writeLink(info, parent.get(), parts) : writeFile(parent.get(), parts.leaf);
        const int closed = unzCloseCurrentFile(zip_);
        if (f != Failure::None)
            return f;
        if (closed != UNZ_OK) {
            ::unlinkat(parent.get(), parts.leaf.c_str(), 0);
            return Failure::Corrupted;
        }
        return Failure::None;
    }

private:
    Failure writeFile(int parent, const std::string& leaf)
    {
        Fd out(::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0) {
            if (errno == ELOOP)
                return Failure::Corrupted; // the name is a link made by an earlier entry
            error_ = systemErrorText(errno);
            return Failure::File;
        }
        Failure failure = Failure::None;
        for (;;) {
            const int n = unzReadCurrentFile(zip_, buffer_, kBufferSize);
            if (n < 0) {
                failure = Failure::Corrupted;
                break;
            }
            if (n == 0)
                break;
            if (!writeAll(out.get(), buffer_, static_cast<std::size_t>(n))) {
                error_ = systemErrorText(errno);
                failure = Failure::File;
                break;
            }
        }
        struct stat st { };
        if (failure == Failure::None && ::fstat(out.get(), &st) == 0)
            ::fchmod(out.get(), (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH);
        if (failure == Failure::None && ::close(out.release()) != 0) {
            error_ = systemErrorText(errno);
            failure = Failure::File;
        }
        out.reset();
        if (failure != Failure::None)
            ::unlinkat(parent, leaf.c_str(), 0);
        return failure;
    }

    Failure writeLink(const unz_file_info64& info, int parent, const EntryName& parts)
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
        if (!linkTargetStaysInside(target, parts.folders.size()))
            return Failure::Corrupted;
        if (::symlinkat(target.c_str(), parent, parts.leaf.c_str()) != 0) {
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
    QString& error_;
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

QString Decompress::claimTargetFolder(const QString& archivePath)
{
    const QFileInfo archive(archivePath);
    const QString base = archive.absolutePath() + u'/' + archive.completeBaseName();
    // mkdir is the claim: two extractions of one base name never share a folder.
    for (int n = 0; n <= kMaxFolderNumber; ++n) {
        const QString candidate = n == 0 ? base : base + QString::number(n);
        if (::mkdir(QFile::encodeName(candidate).constData(), 0777) == 0)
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
    Failure failure = Failure::None;
    unzFile zip = unzOpen64(QFile::encodeName(archivePath).constData());
    if (!zip) {
        failure = Failure::Corrupted;
    } else {
        unz_global_info64 global {};
        Fd root(::open(
            QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
            failure = Failure::Corrupted;
        } else if (root.get() < 0) {
            failure = Failure::Folder;
        } else {
            const int total = global.number_entry > INT_MAX ? INT_MAX : static_cast<int>(global.number_entry);
            int done = 0;
            emit progress(0, total);
            Extraction extraction(zip, root.get(), targetFolder, error_);
            for (;;) {
                failure = extraction.entry(files);
                if (failure != Failure::None)
                    break;
                emit progress(++done, total);
                if (cancel_.load())
                    break;
                const int next = unzGoToNextFile(zip);
                if (next == UNZ_END_OF_LIST_OF_FILE)
                    break;
                if (next != UNZ_OK) {
                    failure = Failure::Corrupted;
                    break;
                }
            }
        }
        unzClose(zip);
    }
    if (failure == Failure::None && !cancel_.load())
        return true;
    files.clear();
    if (failure == Failure::Folder)
        error_ = folderErrorText();
    else if (failure == Failure::Corrupted || error_.isEmpty())
        error_ = corruptedText(archivePath);
    return false;
}

} // namespace qb::updater
