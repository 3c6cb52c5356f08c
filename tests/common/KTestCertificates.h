// Certificates for TLS tests, made fresh by each test with OpenSSL: a certificate authority of its
// own and a server certificate it signed. Nothing is read from or trusted by the system.
//
//   KTestNet::TLSIdentity identity({"localhost", "127.0.0.1"});
//   KTestFiles::TestFolder folder;
//   const std::string authority = identity.WriteAuthorityFile(folder.Path());  // trust this
//   KTestNet::HTTPServer server(handler, {&identity});
#pragma once

#include <openssl/types.h>

#include <string>
#include <vector>

namespace KTestNet
{

class TLSIdentity
{
public:
    // An authority ("KOrvanta Test Authority") and a server certificate for the names: DNS names and
    // dotted IPv4 addresses, written into its subject-alternative-name extension. EC P-256 keys,
    // valid from an hour ago for a day.
    explicit TLSIdentity(const std::vector<std::string>& names = {"localhost", "127.0.0.1"});
    ~TLSIdentity();
    TLSIdentity(const TLSIdentity&) = delete;
    TLSIdentity& operator=(const TLSIdentity&) = delete;

    // Writes the authority's certificate as PEM into a new file in folder ("authority-<n>.pem") and
    // returns its path.
    std::string WriteAuthorityFile(const std::string& folder) const;

    // The server's certificate and key, for SSL_CTX_use_certificate / SSL_CTX_use_PrivateKey.
    X509* ServerCertificate() const { return serverCertificate_; }
    EVP_PKEY* ServerKey() const { return serverKey_; }

private:
    EVP_PKEY* authorityKey_ = nullptr;
    X509* authorityCertificate_ = nullptr;
    EVP_PKEY* serverKey_ = nullptr;
    X509* serverCertificate_ = nullptr;
};

}  // namespace KTestNet
