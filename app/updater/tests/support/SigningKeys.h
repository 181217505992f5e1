// Key pairs made for a test run with the openssl program, signatures made with them the way a
// package maker would (`openssl dgst -sha256 -sign`), and signed packages.
#pragma once

#include <QString>

namespace qb::test {

class SigningKeys {
public:
    // Makes an RSA and an EC P-256 key pair in folder, and an Ed25519 key, which cannot sign
    // the SHA-256 digests of packages.
    explicit SigningKeys(const QString& folder);

    QString rsaPrivate() const { return folder_ + QStringLiteral("/rsa.pem"); }
    QString rsaPublic() const { return folder_ + QStringLiteral("/rsa.pub.pem"); }
    QString ecPrivate() const { return folder_ + QStringLiteral("/ec.pem"); }
    QString ecPublic() const { return folder_ + QStringLiteral("/ec.pub.pem"); }
    QString edPublic() const { return folder_ + QStringLiteral("/ed.pub.pem"); }

    // Writes "<path>.sig".
    static bool sign(const QString& path, const QString& privateKey);
    // The signature of data; empty when openssl failed.
    static QByteArray signature(const QByteArray& data, const QString& privateKey);
    // What `openssl dgst -sha256 -verify` says of path and "<path>.sig".
    static bool opensslVerifies(const QString& path, const QString& publicKey);

private:
    QString folder_;
};

// One set of keys per test process, made on first use.
const SigningKeys& testKeys();

} // namespace qb::test
