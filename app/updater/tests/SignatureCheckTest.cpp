#include "updater/SignatureCheck.h"

#include "support/SigningKeys.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace qb::test {
namespace {

using updater::verifyFileSignature;

class SignatureCheckTest : public ::testing::Test {
protected:
    const SigningKeys* keys_ = &testKeys();
    TempFolder temp_;
};

struct Fixture {
    const char* name;
    QByteArray content;
    enum Key { kRsa, kEc, kNone } signer;
    enum Change { kUnchanged, kFlipByte, kTruncate, kAppend, kGarbageSignature } change;
    Key trusted;
};

TEST_F(SignatureCheckTest, VerifierAndOpensslAgreeOnEveryFixture)
{
    const QByteArray big = QByteArray(1 << 20, 'b') + "tail";
    const Fixture fixtures[] = {
        { "rsa-signed", "#!/bin/sh\nexit 1\n", Fixture::kRsa, Fixture::kUnchanged, Fixture::kRsa },
        { "ec-signed", "#!/bin/sh\nexit 1\n", Fixture::kEc, Fixture::kUnchanged, Fixture::kEc },
        { "empty-signed", "", Fixture::kRsa, Fixture::kUnchanged, Fixture::kRsa },
        { "big-signed", big, Fixture::kEc, Fixture::kUnchanged, Fixture::kEc },
        { "flipped", "#!/bin/sh\nexit 1\n", Fixture::kRsa, Fixture::kFlipByte, Fixture::kRsa },
        { "big-flipped", big, Fixture::kRsa, Fixture::kFlipByte, Fixture::kRsa },
        { "truncated", "#!/bin/sh\nexit 1\n", Fixture::kEc, Fixture::kTruncate, Fixture::kEc },
        { "appended", "#!/bin/sh\nexit 1\n", Fixture::kRsa, Fixture::kAppend, Fixture::kRsa },
        { "wrong-key", "#!/bin/sh\nexit 1\n", Fixture::kRsa, Fixture::kUnchanged, Fixture::kEc },
        { "wrong-key-ec", "#!/bin/sh\nexit 1\n", Fixture::kEc, Fixture::kUnchanged, Fixture::kRsa },
        { "unsigned", "#!/bin/sh\nexit 1\n", Fixture::kNone, Fixture::kUnchanged, Fixture::kRsa },
        { "garbage-signature", "#!/bin/sh\nexit 1\n", Fixture::kRsa, Fixture::kGarbageSignature,
            Fixture::kRsa },
        { "no-trusted-key", "#!/bin/sh\nexit 1\n", Fixture::kRsa, Fixture::kUnchanged, Fixture::kNone },
    };
    const QString emptyKeys = temp_.file(QStringLiteral("empty.pem"));
    ASSERT_TRUE(writeFile(emptyKeys, {}));
    int verified = 0;
    for (const Fixture& f : fixtures) {
        const QString path = temp_.file(QString::fromLatin1(f.name) + QStringLiteral(".exe"));
        ASSERT_TRUE(writeFile(path, f.content, true));
        if (f.signer != Fixture::kNone) {
            ASSERT_TRUE(SigningKeys::sign(
                path, f.signer == Fixture::kRsa ? keys_->rsaPrivate() : keys_->ecPrivate()));
        }
        QByteArray content = f.content;
        switch (f.change) {
        case Fixture::kUnchanged:
            break;
        case Fixture::kFlipByte:
            content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 1);
            break;
        case Fixture::kTruncate:
            content.chop(1);
            break;
        case Fixture::kAppend:
            content.append('\n');
            break;
        case Fixture::kGarbageSignature:
            ASSERT_TRUE(writeFile(path + QStringLiteral(".sig"), QByteArray(256, '\x5a')));
            break;
        }
        ASSERT_TRUE(writeFile(path, content, true));
        const QString trusted = f.trusted == Fixture::kRsa ? keys_->rsaPublic()
            : f.trusted == Fixture::kEc                    ? keys_->ecPublic()
                                                           : emptyKeys;
        QString why;
        const bool ours = verifyFileSignature(path, trusted, &why);
        EXPECT_EQ(ours, SigningKeys::opensslVerifies(path, trusted)) << f.name << ": " << why.toStdString();
        verified += ours;
    }
    EXPECT_EQ(verified, 4);
}

TEST_F(SignatureCheckTest, LinksAreNeverVerified)
{
    const QString real = temp_.file(QStringLiteral("real.exe"));
    ASSERT_TRUE(writeFile(real, "#!/bin/sh\nexit 1\n", true));
    ASSERT_TRUE(SigningKeys::sign(real, keys_->rsaPrivate()));
    ASSERT_TRUE(verifyFileSignature(real, keys_->rsaPublic()));

    // A link to a signed program, with the signature copied beside the link.
    const QString link = temp_.file(QStringLiteral("link.exe"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(QFile::copy(real + QStringLiteral(".sig"), link + QStringLiteral(".sig")));
    EXPECT_TRUE(SigningKeys::opensslVerifies(link, keys_->rsaPublic())) << "openssl follows the link";
    EXPECT_FALSE(verifyFileSignature(link, keys_->rsaPublic()));

    // A real program whose signature is a link.
    const QString other = temp_.file(QStringLiteral("other.exe"));
    ASSERT_TRUE(QFile::copy(real, other));
    ASSERT_TRUE(QFile::link(real + QStringLiteral(".sig"), other + QStringLiteral(".sig")));
    EXPECT_FALSE(verifyFileSignature(other, keys_->rsaPublic()));

    // A folder is no program.
    const QString folder = temp_.file(QStringLiteral("folder.exe"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(real + QStringLiteral(".sig"), folder + QStringLiteral(".sig")));
    EXPECT_FALSE(verifyFileSignature(folder, keys_->rsaPublic()));
}

TEST_F(SignatureCheckTest, AnyKeyOfTheTrustedFileVerifiesAndOversizedSignaturesFail)
{
    const QString both = temp_.file(QStringLiteral("both.pem"));
    ASSERT_TRUE(writeFile(both, readFile(keys_->ecPublic()) + readFile(keys_->rsaPublic())));
    const QString path = temp_.file(QStringLiteral("setup.exe"));
    ASSERT_TRUE(writeFile(path, "installer", true));
    ASSERT_TRUE(SigningKeys::sign(path, keys_->rsaPrivate()));
    EXPECT_TRUE(verifyFileSignature(path, both));

    ASSERT_TRUE(writeFile(path + QStringLiteral(".sig"), QByteArray(17 * 1024, 'x')));
    QString why;
    EXPECT_FALSE(verifyFileSignature(path, both, &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(SignatureCheckTest, TrustedKeysComeFromTheMachineRegistry)
{
    TempRegistry registry;
    const QString path = temp_.file(QStringLiteral("fw.exe"));
    ASSERT_TRUE(writeFile(path, "firmware updater", true));
    ASSERT_TRUE(SigningKeys::sign(path, keys_->ecPrivate()));
    EXPECT_EQ(updater::trustedKeysPath(), QString());
    EXPECT_FALSE(verifyFileSignature(path)) << "no keys configured must fail closed";
    setMachineString(updater::kTrustedKeysRegistryKey, updater::kTrustedKeysRegistryValue,
        temp_.file(QStringLiteral("missing.pem")));
    EXPECT_FALSE(verifyFileSignature(path));
    setMachineString(updater::kTrustedKeysRegistryKey, updater::kTrustedKeysRegistryValue, keys_->ecPublic());
    EXPECT_TRUE(verifyFileSignature(path));
}

} // namespace
} // namespace qb::test
