#include "chstrip/PZBX_Collection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "text/Ascii.h"
#include "text/Utf.h"

namespace qb::chstrip {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDefaultCommonDocuments = "/var/lib/qb318/documents";
// One byte more than a morph block, so that a longer file still shows its wrong size.
constexpr std::size_t kReadLimit = 513;

bool isMorphFileName(const std::string& name, std::string& stem)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos
        || !text::asciiEqualsNoCase(std::string_view(name).substr(dot + 1), "pzqx")) {
        return false;
    }
    stem = name.substr(0, dot);
    return true;
}

// The first kReadLimit bytes of a regular file and its size; false when it cannot be read.
// The type is checked on the open descriptor, so a FIFO or device swapped in is never read.
bool readBounded(const std::string& path, std::vector<uint8_t>& bytes, uint64_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        size = uint64_t(st.st_size);
        bytes.resize(std::min<uint64_t>(size, kReadLimit));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += std::size_t(n);
        }
        // A file that shrank while it was read keeps what was there.
        bytes.resize(done);
        if (size < kReadLimit) {
            size = done;
        }
    }
    ::close(fd);
    return ok;
}

struct Entry {
    std::string name;
    fs::path path;
};

// The folder's entries in name order; none when it cannot be read.
std::vector<Entry> entriesOf(const std::string& folder)
{
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back({ it->path().filename().string(), it->path() });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return PZBX_Data::compareNamesNoCase(a.name.c_str(), b.name.c_str()) < 0;
    });
    return entries;
}

} // namespace

std::string installedDocumentsFolder(const std::string& modulePath)
{
    // The bundle's own folders, then lib/vst3 of the prefix.
    fs::path at = fs::path(modulePath).parent_path();
    for (const char* folder : { "x86_64-linux", "Contents", "", "vst3", "lib" }) {
        const bool fits = *folder ? at.filename() == folder : at.extension() == ".vst3";
        if (!fits) {
            return {};
        }
        at = at.parent_path();
    }
    return (at / "share" / "qb318" / "documents").string();
}

std::string commonDocumentsFolder()
{
    const char* folder = std::getenv("QB318_COMMON_DOCUMENTS");
    if (folder && *folder) {
        return folder;
    }
    Dl_info self {};
    if (::dladdr(reinterpret_cast<const void*>(&commonDocumentsFolder), &self) != 0 && self.dli_fname) {
        const std::string installed = installedDocumentsFolder(self.dli_fname);
        std::error_code ec;
        if (!installed.empty() && fs::is_directory(installed, ec)) {
            return installed;
        }
    }
    return kDefaultCommonDocuments;
}

PZBX_PosixCollectionImp::PZBX_PosixCollectionImp(std::string root)
    : root_(root.empty() ? commonDocumentsFolder() + "/Orvane/PZBX" : std::move(root))
{
}

bool PZBX_PosixCollectionImp::rootExists() const
{
    std::error_code ec;
    return fs::is_directory(root_, ec);
}

bool PZBX_PosixCollectionImp::enumerate(PZBX_Data::List& list)
{
    if (!rootExists()) {
        return false;
    }
    scanFolder(0, root_, list);
    return true;
}

void PZBX_PosixCollectionImp::scanFolder(int depth, const std::string& folder, PZBX_Data::List& list)
{
    for (const Entry& entry : entriesOf(folder)) {
        std::error_code ec;
        const fs::file_status status = fs::status(entry.path, ec);
        if (ec) {
            continue; // a dangling link or an entry that vanished
        }
        if (fs::is_directory(status)) {
            if (depth == 0) {
                auto node = std::make_unique<PZBX_Data>();
                PZBX_Data::List& children = node->setName(entry.name);
                list.push_back(std::move(node));
                scanFolder(1, entry.path.string(), children);
            }
            continue;
        }
        std::string stem;
        if (!fs::is_regular_file(status) || !isMorphFileName(entry.name, stem)
            || !text::utf8ToUtf16Strict(stem)) {
            continue;
        }
        std::vector<uint8_t> bytes;
        uint64_t size = 0;
        if (!readBounded(entry.path.string(), bytes, size)) {
            continue;
        }
        auto node = std::make_unique<PZBX_Data>();
        node->setFile(stem, std::move(bytes), size);
        list.push_back(std::move(node));
    }
}

bool PZBX_Collection::scan(PZBX_Data::List& list, const std::string& root)
{
    PZBX_PosixCollectionImp scanner(root);
    return scanner.enumerate(list);
}

} // namespace qb::chstrip
