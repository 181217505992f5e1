/*
 * Makes key pairs and signatures by running the openssl program named in QB318_OPENSSL, and judges
 * each run by its exit code. Keys and signatures pass through files: a signature lies beside its
 * data as "<path>.sig", where both signing and verifying look for it. testKeys keeps one set of
 * pairs for the whole process, so the slow key generation runs once.
 */
#include "support/SigningKeys.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace qb::test {

namespace {

QString openssl()
{
    return toolFromEnvironment("QB318_OPENSSL");
}

// Exit code of openssl with arguments, or -1 when it did not run.
int runOpenssl(const QStringList& arguments)
{
    int status = -1;
    runProgram(commandLine(openssl(), arguments), status);
    return status;
}

// The ASSERT macros return from this function only: after a failure the constructor still goes on
// to the next pair, with the test marked as failed.
void makePair(const QStringList& generate, const QString& privateKey, const QString& publicKey)
{
    // The private key must be on disk first, since the second command derives the public key from
    // it.
    ASSERT_EQ(runOpenssl(generate + QStringList { QStringLiteral("-out"), privateKey }), 0);
    ASSERT_EQ(runOpenssl({ QStringLiteral("pkey"), QStringLiteral("-in"), privateKey,
                  QStringLiteral("-pubout"), QStringLiteral("-out"), publicKey }),
        0);
}

} // namespace

SigningKeys::SigningKeys(const QString& folder)
    : folder_(folder)
{
    makePair({ QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048") },
        rsaPrivate(), rsaPublic());
    makePair({ QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256") },
        ecPrivate(), ecPublic());
    makePair({ QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ED25519") },
        folder_ + QStringLiteral("/ed.pem"), edPublic());
}

bool SigningKeys::sign(const QString& path, const QString& privateKey)
{
    return runOpenssl({ QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"),
               privateKey, QStringLiteral("-out"), path + QStringLiteral(".sig"), path })
        == 0;
}

QByteArray SigningKeys::signature(const QByteArray& data, const QString& privateKey)
{
    // openssl works on files here, so data is written to a folder of its own, signed there and the
    // ".sig" file read back.
    const TempFolder temp;
    const QString path = temp.file(QStringLiteral("data"));
    if (!writeFile(path, data) || !sign(path, privateKey))
        return {};
    return readFile(path + QStringLiteral(".sig"));
}

bool SigningKeys::opensslVerifies(const QString& path, const QString& publicKey)
{
    // Exit code 0 means the signature matches; a missing file gives false just as a wrong
    // signature does.
    return runOpenssl({ QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-verify"),
               publicKey, QStringLiteral("-signature"), path + QStringLiteral(".sig"), path })
        == 0;
}

const SigningKeys& testKeys()
{
    // Declared before keys because the key files are written into it; statics are destroyed in
    // reverse order, so the folder also outlasts keys.
    static const TempFolder folder;
    static const SigningKeys keys(folder.path());
    return keys;
}

} // namespace qb::test
