/*
 * Checks verifySignature against the openssl tool: both judge the same content, signature and
 * trusted keys, and they must agree. Each fixture is signed first and changed afterwards, so the
 * signature belongs to the content before the change. A fixed count of successes keeps the two
 * from agreeing by refusing everything. The remaining tests cover what that comparison leaves out:
 * key files with several usable keys, oversized signatures, and the path of the trusted keys as
 * read from the machine's registry.
 */
#include "updater/SignatureCheck.h"

#include "support/SigningKeys.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using updater::verifySignature;

class SignatureCheckTest : public ::testing::Test {
protected:
    const SigningKeys* keys_ = &testKeys();
    TempFolder temp_;
};

// The three enums say who signs, what happens to the content or signature after signing, and which
// key file is trusted. The values of Trust are used as indexes into the array of key files in the
// test, so the two must keep the same order.
struct Fixture {
    const char* name;
    QByteArray content;
    enum Key { kRsa, kEc, kNone } signer;
    enum Change { kUnchanged, kFlipByte, kTruncate, kAppend, kGarbageSignature } change;
    enum Trust { kTrustRsa, kTrustEc, kTrustNothing, kTrustUnusableThenRsa, kTrustUnusableOnly } trusted;
};

TEST_F(SignatureCheckTest, VerifierAndOpensslAgreeOnEveryFixture)
{
    // 1 MiB and four bytes, 1048580 in all, so content well beyond a small manifest is covered
    // too.
    const QByteArray big = QByteArray(1 << 20, 'b') + "tail";
    const Fixture fixtures[] = {
        { "rsa-signed", "package manifest\n", Fixture::kRsa, Fixture::kUnchanged, Fixture::kTrustRsa },
        { "ec-signed", "package manifest\n", Fixture::kEc, Fixture::kUnchanged, Fixture::kTrustEc },
        { "empty-signed", "", Fixture::kRsa, Fixture::kUnchanged, Fixture::kTrustRsa },
        { "big-signed", big, Fixture::kEc, Fixture::kUnchanged, Fixture::kTrustEc },
        { "flipped", "package manifest\n", Fixture::kRsa, Fixture::kFlipByte, Fixture::kTrustRsa },
        { "big-flipped", big, Fixture::kRsa, Fixture::kFlipByte, Fixture::kTrustRsa },
        { "truncated", "package manifest\n", Fixture::kEc, Fixture::kTruncate, Fixture::kTrustEc },
        { "appended", "package manifest\n", Fixture::kRsa, Fixture::kAppend, Fixture::kTrustRsa },
        { "wrong-key", "package manifest\n", Fixture::kRsa, Fixture::kUnchanged, Fixture::kTrustEc },
        { "wrong-key-ec", "package manifest\n", Fixture::kEc, Fixture::kUnchanged, Fixture::kTrustRsa },
        { "unsigned", "package manifest\n", Fixture::kNone, Fixture::kUnchanged, Fixture::kTrustRsa },
        { "garbage-signature", "package manifest\n", Fixture::kRsa, Fixture::kGarbageSignature,
            Fixture::kTrustRsa },
        { "no-trusted-key", "package manifest\n", Fixture::kRsa, Fixture::kUnchanged,
            Fixture::kTrustNothing },
        // A key that cannot check these signatures is passed over, not held against the rest.
        { "unusable-key-first", "package manifest\n", Fixture::kRsa, Fixture::kUnchanged,
            Fixture::kTrustUnusableThenRsa },
        { "only-unusable-key", "package manifest\n", Fixture::kRsa, Fixture::kUnchanged,
            Fixture::kTrustUnusableOnly },
    };
    const QString emptyKeys = temp_.file(QStringLiteral("empty.pem"));
    ASSERT_TRUE(writeFile(emptyKeys, {}));
    const QString mixedKeys = temp_.file(QStringLiteral("mixed.pem"));
    // The Ed25519 key comes first, so the RSA key is reached only if the verifier goes on after a
    // key it can't use.
    ASSERT_TRUE(writeFile(mixedKeys, readFile(keys_->edPublic()) + readFile(keys_->rsaPublic())));
    int verified = 0;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const QString path = temp_.file(QString::fromLatin1(f.name) + QStringLiteral(".manifest"));
        ASSERT_TRUE(writeFile(path, f.content));
        // An unsigned fixture gets no .sig file at all, which is a different case from one with a
        // garbage signature.
        if (f.signer != Fixture::kNone) {
            ASSERT_TRUE(SigningKeys::sign(
                path, f.signer == Fixture::kRsa ? keys_->rsaPrivate() : keys_->ecPrivate()));
        }
        QByteArray content = f.content;
        switch (f.change) {
        case Fixture::kUnchanged:
            break;
        case Fixture::kFlipByte:
            // Flips the lowest bit of the middle byte: in the 17-byte text that is index 8, where
            // 'm' becomes 'l'. The length stays the same. The content must not be empty here, nor
            // where the last byte is cut off.
            content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 1);
            break;
        case Fixture::kTruncate:
            content.chop(1);
            break;
        case Fixture::kAppend:
            content.append('\n');
            break;
        case Fixture::kGarbageSignature:
            // Replaces the signature that was just made, leaving the content as it was signed.
            ASSERT_TRUE(writeFile(path + QStringLiteral(".sig"), QByteArray(256, '\x5a')));
            break;
        }
        // Written again because openssl reads the file while verifySignature is given the bytes;
        // without this the two would judge different content.
        ASSERT_TRUE(writeFile(path, content));
        const QString trusted[]
            = { keys_->rsaPublic(), keys_->ecPublic(), emptyKeys, mixedKeys, keys_->edPublic() };
        const QString& keys = trusted[f.trusted];
        QString why;
        const bool ours = verifySignature(content, readFile(path + QStringLiteral(".sig")), keys, &why);
        // For the mixed file openssl gets the RSA key by itself, the one in that file able to
        // check the signature. In the other cases both sides get the same key file.
        EXPECT_EQ(ours,
            SigningKeys::opensslVerifies(
                path, f.trusted == Fixture::kTrustUnusableThenRsa ? keys_->rsaPublic() : keys))
            << why.toStdString();
        verified += ours;
    }
    // The five are rsa-signed, ec-signed, empty-signed, big-signed and unusable-key-first. A new
    // fixture that should verify raises this number.
    EXPECT_EQ(verified, 5);
}

TEST_F(SignatureCheckTest, AnyKeyOfTheTrustedFileVerifiesAndOversizedSignaturesFail)
{
    const QString both = temp_.file(QStringLiteral("both.pem"));
    // The EC key is first, so the RSA signature below verifies only through the second key of the
    // file.
    ASSERT_TRUE(writeFile(both, readFile(keys_->ecPublic()) + readFile(keys_->rsaPublic())));
    const QByteArray data = "package manifest\n";
    EXPECT_TRUE(verifySignature(data, SigningKeys::signature(data, keys_->rsaPrivate()), both));
    EXPECT_TRUE(verifySignature(data, SigningKeys::signature(data, keys_->ecPrivate()), both));
    QString why;
    // 17408 bytes, far longer than an RSA or EC signature needs to be; it must be refused with a
    // reason.
    EXPECT_FALSE(verifySignature(data, QByteArray(17 * 1024, 'x'), both, &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(SignatureCheckTest, TrustedKeysComeFromTheMachineRegistry)
{
    // Set up before the first look at the registry, so the test starts with no key path configured
    // and trustedKeysPath() gives an empty string.
    TempRegistry registry;
    EXPECT_EQ(updater::trustedKeysPath(), QString());
    const QByteArray data = "package manifest\n";
    const QByteArray signature = SigningKeys::signature(data, keys_->ecPrivate());
    EXPECT_FALSE(verifySignature(data, signature, updater::trustedKeysPath())) << "no keys must fail closed";
    // A path is configured now, but no file is there; that must fail just as having no path does.
    setMachineString(updater::kTrustedKeysRegistryKey, updater::kTrustedKeysRegistryValue,
        temp_.file(QStringLiteral("missing.pem")));
    EXPECT_FALSE(verifySignature(data, signature, updater::trustedKeysPath()));
    setMachineString(updater::kTrustedKeysRegistryKey, updater::kTrustedKeysRegistryValue, keys_->ecPublic());
    // The data and signature are the ones refused twice above, so the configured key file is what
    // makes the difference. It also shows that the path is read anew at each call and not kept
    // from the first.
    EXPECT_TRUE(verifySignature(data, signature, updater::trustedKeysPath()));
}

} // namespace
} // namespace qb::test
