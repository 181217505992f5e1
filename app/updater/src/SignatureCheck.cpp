/*
 * Checks a signature over a block of data against the public keys in a PEM file, whose path comes
 * from the registry. verifySignature() loads the keys and tries them in turn with SHA-256; one
 * match is enough. Refusals go through fail(), which gives the reason and empties OpenSSL's error
 * queue.
 */
#include "updater/SignatureCheck.h"

#include "registry/Registry.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <vector>

namespace qb::updater {

namespace {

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

std::vector<Key> readKeys(const QString& keysPath)
{
    std::vector<Key> keys;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(QFile::encodeName(keysPath).constData(), "r"));
    if (!bio)
        return keys;
    // Reading stops at the first null, which the end of the file gives too. The error this leaves
    // in the queue is cleared later by verifySignature() or fail().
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

// An empty path means the registry value could not be read; verifySignature() refuses it.
QString trustedKeysPath()
{
    std::u16string path;
    if (RegGetString(HKEY_LOCAL_MACHINE, kTrustedKeysRegistryKey, kTrustedKeysRegistryValue, path)
        != ERROR_SUCCESS)
        return {};
    return QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
}

bool verifySignature(
    const QByteArray& data, const QByteArray& signature, const QString& keysPath, QString* why)
{
    if (keysPath.isEmpty())
        return fail(why, "no trusted keys configured");
    const std::vector<Key> keys = readKeys(keysPath);
    if (keys.empty())
        return fail(why, "no trusted key could be read");
    if (signature.isEmpty() || signature.size() > kMaxSignatureSize)
        return fail(why, "signature of impossible size");
    const auto* sig = reinterpret_cast<const unsigned char*>(signature.constData());
    // Tells apart the two failures at the end: no key could be set up for checking, or at least
    // one could but none matched.
    bool usable = false;
    for (const Key& key : keys) {
        // Each key gets a fresh context, so a failed attempt leaves no state for the next.
        Context ctx(EVP_MD_CTX_new());
        // A key of a kind that cannot check these signatures (an Ed25519 or DH key, say) is no
        // reason to distrust the others in the file.
        if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
            ERR_clear_error();
            continue;
        }
        usable = true;
        if (EVP_DigestVerifyUpdate(ctx.get(), data.constData(), static_cast<std::size_t>(data.size())) == 1
            && EVP_DigestVerifyFinal(ctx.get(), sig, static_cast<std::size_t>(signature.size())) == 1) {
            ERR_clear_error();
            return true;
        }
        ERR_clear_error();
    }
    return fail(why, usable ? "signature does not verify with any trusted key" : "no usable trusted key");
}

} // namespace qb::updater
