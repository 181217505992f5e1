// Signature check of downloaded update packages before anything in them is unpacked or started.
//
// A package carries a manifest of its entries and the manifest's detached signature: the DER
// signature of the SHA-256 digest of the manifest's bytes, as `openssl dgst -sha256 -sign KEY`
// writes it (RSA PKCS#1 v1.5 or ECDSA). It must verify against one of the trusted public keys, a
// PEM file of one or more keys that the suite's installer puts in place and names in the machine
// registry; no key is built in. Every doubt fails closed: no keys configured, no usable key in
// the file, a missing or oversized signature, or any library error.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb::updater {

// The machine registry value naming the trusted keys' PEM file.
inline constexpr char16_t kTrustedKeysRegistryKey[] = u"SOFTWARE\\Orvane\\Kolvarden QB318 Applications";
inline constexpr char16_t kTrustedKeysRegistryValue[] = u"UpdateKeys";

// A signature of any key size this check accepts is far smaller.
inline constexpr qsizetype kMaxSignatureSize = 16 * 1024;

// The configured PEM file of trusted keys; empty when none is configured.
QString trustedKeysPath();

// True when signature is a signature of data made with one of the keys in keysPath. Keys in the
// file that cannot verify such signatures are passed over. why (optional) gets a short reason
// on failure, for logs. [any-thread]
bool verifySignature(
    const QByteArray& data, const QByteArray& signature, const QString& keysPath, QString* why = nullptr);

} // namespace qb::updater
