// Signature check of downloaded installers and firmware updaters before they are started.
//
// A program's signature travels beside it as "<program>.sig": the DER signature of the SHA-256
// digest of the program's bytes, as `openssl dgst -sha256 -sign KEY -out P.sig P` writes it
// (RSA PKCS#1 v1.5 or ECDSA). It must verify against one of the trusted public keys, a PEM file
// of one or more keys that the suite's installer puts in place and names in the machine
// registry; no key is built in. Every doubt fails closed: no keys configured, an unreadable key
// file, a missing or oversized signature, a program that is a link or not a regular file, or
// any library error.
#pragma once

#include <QString>

namespace qb::updater {

// The machine registry value naming the trusted keys' PEM file.
inline constexpr char16_t kTrustedKeysRegistryKey[] = u"SOFTWARE\\Orvane\\Kolvarden QB318 Applications";
inline constexpr char16_t kTrustedKeysRegistryValue[] = u"UpdateKeys";

// The configured PEM file of trusted keys; empty when none is configured.
QString trustedKeysPath();

// True when path carries a signature made with one of the keys in keysPath. why (optional)
// gets a short reason on failure, for logs. [any-thread]
bool verifyFileSignature(const QString& path, const QString& keysPath, QString* why = nullptr);

// The same against the configured trusted keys.
bool verifyFileSignature(const QString& path);

} // namespace qb::updater
