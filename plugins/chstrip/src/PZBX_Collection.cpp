#include "chstrip/PZBX_Collection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "text/Ascii.h"
#include "text/CodePage.h"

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
    std::string name; // as on disk
    std::string shown; // as the suite reads 8-bit names
};

// The folder's entries in name order, at most `most` of them; none when it cannot be read.
// `cut` is set when there were more.
std::vector<Entry> entriesOf(const std::string& folder, std::size_t most, bool& cut)
{
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (entries.size() == most) {
            cut = true;
            break;
        }
        std::string name = it->path().filename().string();
        std::string shown = text::eightBitNameToUtf8(name);
        entries.push_back({ std::move(name), std::move(shown) });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return PZBX_Data::compareNamesNoCase(a.shown.c_str(), b.shown.c_str()) < 0;
    });
    return entries;
}

} // namespace

std::string installedDocumentsFolder(const std::string& modulePath)
{
    const fs::path folder = fs::path(modulePath).parent_path();
    // The application's effect windows load the strip from bin/fx of the prefix.
    if (folder.filename() == "fx" && folder.parent_path().filename() == "bin") {
        return (folder.parent_path().parent_path() / "share" / "qb318" / "documents").string();
    }
    // A module: the bundle's own folders, then lib/vst3 of the prefix.
    fs::path at = folder;
    for (const char* name : { "x86_64-linux", "Contents", "", "vst3", "lib" }) {
        const bool fits = *name ? at.filename() == name : at.extension() == ".vst3";
        if (!fits) {
            return {};
        }
        at = at.parent_path();
    }
    return (at / "share" / "qb318" / "documents").string();
}

PZBX_FolderStamp PZBX_FolderStamp::of(const std::string& path)
{
    PZBX_FolderStamp stamp;
    stamp.path = path;
    DIR* folder = ::opendir(path.c_str());
    stamp.present = folder != nullptr;
    if (!folder) {
        return stamp;
    }
    // FNV-1a over each entry's name and file number, independent of the listing's order.
    std::uint64_t sum = 0;
    while (const dirent* entry = ::readdir(folder)) {
        std::uint64_t h = 1469598103934665603ull;
        const auto mix = [&](const void* bytes, std::size_t size) {
            for (std::size_t i = 0; i < size; ++i) {
                h = (h ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
            }
        };
        mix(entry->d_name, std::strlen(entry->d_name));
        mix(&entry->d_ino, sizeof entry->d_ino);
        sum += h;
        ++stamp.entries;
    }
    ::closedir(folder);
    stamp.hash = sum;
    return stamp;
}

bool PZBX_FolderStamp::same(const PZBX_FolderStamp& other) const
{
    return path == other.path && present == other.present && entries == other.entries && hash == other.hash;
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

PZBX_PosixCollectionImp::PZBX_PosixCollectionImp(std::string root, std::size_t maxDataSets)
    : root_(root.empty() ? commonDocumentsFolder() + "/Orvane/PZBX" : std::move(root))
    , maxDataSets_(maxDataSets)
{
}

bool PZBX_PosixCollectionImp::rootExists() const
{
    std::error_code ec;
    return fs::is_directory(root_, ec);
}

bool PZBX_PosixCollectionImp::enumerate(PZBX_Data::List& list)
{
    folders_.clear();
    dataSets_ = 0;
    full_ = cut_ = false;
    if (!rootExists()) {
        folders_.push_back(PZBX_FolderStamp::of(root_));
        return false;
    }
    scanFolder(0, root_, list);
    if (full_) {
        std::fprintf(stderr,
            "qb318 channel strip: the morph-data folder %s holds more than %zu data sets; the first "
            "%zu by name are listed\n",
            root_.c_str(), maxDataSets_, maxDataSets_);
    }
    if (cut_) {
        std::fprintf(stderr,
            "qb318 channel strip: a folder under %s holds more than %zu entries; only that many are "
            "looked at\n",
            root_.c_str(), kMaxFolderEntries);
    }
    return true;
}

void PZBX_PosixCollectionImp::scanFolder(int depth, const std::string& folder, PZBX_Data::List& list)
{
    // Stamped before it is read: a change during the read shows as a change afterwards.
    folders_.push_back(PZBX_FolderStamp::of(folder));
    for (const Entry& entry : entriesOf(folder, kMaxFolderEntries, cut_)) {
        const std::string path = folder + "/" + entry.name;
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec) {
            continue; // a dangling link or an entry that vanished
        }
        if (fs::is_directory(status)) {
            if (depth == 0 && !full_) {
                auto node = std::make_unique<PZBX_Data>();
                PZBX_Data::List& children = node->setName(entry.shown);
                list.push_back(std::move(node));
                scanFolder(1, path, children);
            }
            continue;
        }
        std::string stem;
        if (!fs::is_regular_file(status) || !isMorphFileName(entry.shown, stem)) {
            continue;
        }
        if (dataSets_ == maxDataSets_) {
            full_ = true;
            return;
        }
        std::vector<uint8_t> bytes;
        uint64_t size = 0;
        if (!readBounded(path, bytes, size)) {
            continue;
        }
        auto node = std::make_unique<PZBX_Data>();
        node->setFile(stem, std::move(bytes), size);
        list.push_back(std::move(node));
        ++dataSets_;
    }
}

bool PZBX_Collection::scan(PZBX_Data::List& list, const std::string& root)
{
    PZBX_PosixCollectionImp scanner(root);
    return scanner.enumerate(list);
}

PZBX_Collection::Tree PZBX_Collection::shared(const std::string& root)
{
    struct Kept {
        std::weak_ptr<const PZBX_Data::List> tree;
        std::vector<PZBX_FolderStamp> folders;
    };
    static std::mutex lock;
    static std::map<std::string, Kept> kept; // by root folder
    PZBX_PosixCollectionImp scanner(root);
    std::lock_guard guard(lock);
    Kept& k = kept[scanner.getRootFolder()];
    if (Tree tree = k.tree.lock()) {
        const bool unchanged = std::all_of(k.folders.begin(), k.folders.end(),
            [](const PZBX_FolderStamp& f) { return f.same(PZBX_FolderStamp::of(f.path)); });
        if (unchanged) {
            return tree;
        }
    }
    auto tree = std::make_shared<PZBX_Data::List>();
    scanner.enumerate(*tree);
    k.tree = tree;
    k.folders = scanner.folders();
    return tree;
}

} // namespace qb::chstrip
