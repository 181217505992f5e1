#include "updater/SignatureCheck.h"

#include "registry/Registry.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qb::updater {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A signature of any key size this check accepts is far smaller.
constexpr off_t kMaxSignatureSize = 16 * 1024;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

class File {
public:
    // Opens a regular file without following a link in its last component.
    explicit File(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK))
    {
        struct stat st { };
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        size_ = fd_ >= 0 ? st.st_size : 0;
    }
    ~File()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    off_t size() const { return size_; }
    // Bytes read, 0 at the end, -1 on error.
    ssize_t read(unsigned char* buffer, std::size_t size)
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

private:
    int fd_;
    off_t size_ = 0;
};

std::vector<Key> readKeys(const QString& keysPath)
{
    std::vector<Key> keys;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(QFile::encodeName(keysPath).constData(), "r"));
    if (!bio)
        return keys;
    while (EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr))
        keys.emplace_back(key);
    return keys;
}

bool fail(QString* why, const char* text)
{
    if (why)
        *why = QString::fromLatin1(text);
    ERR_clear_error();
    return false;
}

} // namespace

QString trustedKeysPath()
{
    std::u16string path;
    if (RegGetString(HKEY_LOCAL_MACHINE, kTrustedKeysRegistryKey, kTrustedKeysRegistryValue, path)
        != ERROR_SUCCESS)
        return {};
    return QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
}

bool verifyFileSignature(const QString& path, const QString& keysPath, QString* why)
{
    if (keysPath.isEmpty())
        return fail(why, "no trusted keys configured");
    const std::vector<Key> keys = readKeys(keysPath);
    if (keys.empty())
        return fail(why, "no trusted key could be read");

    File signatureFile(path + QStringLiteral(".sig"));
    if (!signatureFile.isOpen())
        return fail(why, "no signature beside the program");
    if (signatureFile.size() <= 0 || signatureFile.size() > kMaxSignatureSize)
        return fail(why, "signature of impossible size");
    std::vector<unsigned char> signature(static_cast<std::size_t>(signatureFile.size()));
    if (signatureFile.read(signature.data(), signature.size()) != static_cast<ssize_t>(signature.size()))
        return fail(why, "signature could not be read");

    // The bytes checked are read once, from the descriptor that was checked to be a file.
    File program(path);
    if (!program.isOpen())
        return fail(why, "program missing, a link or not a regular file");
    std::vector<Context> contexts;
    for (const Key& key : keys) {
        Context ctx(EVP_MD_CTX_new());
        if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
            return fail(why, "key not usable for verification");
        contexts.push_back(std::move(ctx));
    }
    std::vector<unsigned char> buffer(kChunk);
    for (;;) {
        const ssize_t n = program.read(buffer.data(), buffer.size());
        if (n < 0)
            return fail(why, "program could not be read");
        if (n == 0)
            break;
        for (const Context& ctx : contexts)
            if (EVP_DigestVerifyUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1)
                return fail(why, "digest failed");
    }
    for (const Context& ctx : contexts)
        if (EVP_DigestVerifyFinal(ctx.get(), signature.data(), signature.size()) == 1) {
            ERR_clear_error();
            return true;
        }
    return fail(why, "signature does not verify with any trusted key");
}

bool verifyFileSignature(const QString& path)
{
    return verifyFileSignature(path, trustedKeysPath());
}

} // namespace qb::updater
