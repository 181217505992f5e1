// Updater costs. Counters: bytes per second written out of one large deflated entry, entries
// per second for many small files (each entry also costs the owner a queued progress report),
// and bytes per second through the signature check of a large installer.
#include <benchmark/benchmark.h>

#include "bench/Once.h"
#include "updater/Decompress.h"
#include "updater/SignatureCheck.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <string>

namespace {

// Half random, half repetitive: compresses like an installer.
QByteArray installerLike(qsizetype size)
{
    // The second half keeps this fill and deflates to almost nothing, while the random half hardly
    // shrinks: 2048 bytes are 1024 random ones, then 1024 times 'i'.
    QByteArray bytes(size, 'i');
    QRandomGenerator generator(318);
    for (qsizetype i = 0; i < size / 2; ++i)
        bytes[i] = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Stores the same data under each name, so the unpacked total is entries times the data size.
bool writeArchive(const QString& path, int entries, const QByteArray& data)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    zip_fileinfo info {};
    // The upper 16 bits of the external attributes carry the Unix mode, here a regular file with
    // rw-r--r--.
    info.external_fa = 0100644u << 16;
    for (int i = 0; i < entries; ++i) {
        // Spreads the files over at most 16 folders; the running number keeps names unique, as
        // entry 17 becomes folder1/file17.
        const std::string name = "folder" + std::to_string(i % 16) + "/file" + std::to_string(i);
        // Negative window bits give raw deflate without a zlib header, as zip entries require. The
        // 3 in the high byte marks the entry as made on Unix, which gives the mode above its
        // meaning; the final 1 turns on zip64 sizes.
        zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
            (3 << 8) | 30, 0, 1);
        zipWriteInFileInZip(zip, data.constData(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, without which the archive can't be read, so its result
    // counts.
    return zipClose(zip, nullptr) == ZIP_OK;
}

// The archive is built once, untimed; each pass then claims a folder, unpacks into it and removes
// it again.
void extractLoop(benchmark::State& state, int entries, const QByteArray& data)
{
    QTemporaryDir temp;
    const QString archive = temp.filePath(QStringLiteral("package.zip"));
    if (!writeArchive(archive, entries, data)) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    for (auto _ : state) {
        qb::updater::Decompress extractor;
        const QString target = qb::updater::Decompress::claimTargetFolder(archive);
        QStringList files;
        if (!extractor.extract(archive, target, files)) {
            state.SkipWithError("extraction failed");
            return;
        }
        // Removal stays out of the timing, yet has to happen in each pass so that unpacked copies
        // don't pile up on the disk.
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    // Counts unpacked bytes, not the size of the archive.
    state.SetBytesProcessed(state.iterations() * entries * data.size());
    state.SetItemsProcessed(state.iterations() * entries);
}

void BM_ExtractOneLargeEntry(benchmark::State& state)
{
    extractLoop(state, 1, installerLike(qb::bench::inputSize(64 << 20)));
}
BENCHMARK(BM_ExtractOneLargeEntry)->Unit(benchmark::kMillisecond);

void BM_ExtractManySmallEntries(benchmark::State& state)
{
    // Each pass unpacks 5000 * 2048 = 10240000 bytes; this size doesn't shrink when the benchmarks
    // run once.
    extractLoop(state, 5000, installerLike(2048));
}
BENCHMARK(BM_ExtractManySmallEntries)->Unit(benchmark::kMillisecond);

void BM_VerifyLargeInstaller(benchmark::State& state)
{
    QTemporaryDir temp;
    const QByteArray data = installerLike(qb::bench::inputSize(128 << 20));
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    // Carries the outcome through the set-up: after a failure the && chains skip the remaining
    // OpenSSL steps, and the free calls below accept null.
    bool ok = key != nullptr;
    // Sign as the maker does, and install the public key.
    std::size_t size = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // With no output buffer, EVP_DigestSign only reports the largest size the signature can have;
    // the second call does the signing.
    ok = ok && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<std::size_t>(data.size()))
            == 1;
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    ok = ok
        && EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
               reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<std::size_t>(data.size()))
            == 1;
    EVP_MD_CTX_free(ctx);
    // A DER-encoded ECDSA signature varies in length: P-256 allows up to 72 bytes but often yields
    // 70 or 71, so the unused tail is cut off.
    signature.truncate(static_cast<qsizetype>(size));
    const QString keys = temp.filePath(QStringLiteral("keys.pem"));
    BIO* bio = BIO_new_file(QFile::encodeName(keys).constData(), "w");
    ok = ok && bio && PEM_write_bio_PUBKEY(bio, key) == 1;
    // Freeing the BIO flushes and closes the key file, which must be complete before
    // verifySignature is given its path.
    BIO_free(bio);
    EVP_PKEY_free(key);
    if (!ok) {
        state.SkipWithError("cannot sign the data");
        return;
    }
    for (auto _ : state)
        if (!qb::updater::verifySignature(data, signature, keys)) {
            state.SkipWithError("the signature did not verify");
            return;
        }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_VerifyLargeInstaller)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
