/*
 * Builds a two-certificate chain in memory: a self-signed authority and a server certificate
 * signed with the authority's key. The constructor makes both keys first, then completes the
 * authority before the server certificate, which takes its issuer name and key identifier from it.
 * The identity owns all four OpenSSL objects until its destructor frees them. Only the authority's
 * certificate is written to disk, for a client to load as its trust root.
 */
#include "common/KTestCertificates.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace KTestNet
{

namespace
{

// Turns a failed step into an exception, so a test stops there with the step named.
void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("TLSIdentity: ") + what);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context lets OpenSSL derive values from the certificates: "hash" from the subject's key,
    // "keyid" from the issuer's key identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "extension");
    // Appends a copy (-1 means at the end), so the extension made here is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// An unsigned certificate for key with the common name, issued by issuer (null: by itself).
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer)
{
    X509* certificate = X509_new();
    Check(certificate != nullptr, "X509_new");
    // Versions count from zero: 2 means X.509 v3, the version that permits extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Offsets are in seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KOrvanta tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    // Copies the name, so a self-issued certificate needs its subject complete by this point.
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : subject);
    return certificate;
}

}  // namespace

TLSIdentity::TLSIdentity(const std::vector<std::string>& names)
{
    authorityKey_ = EVP_EC_gen("P-256");
    serverKey_ = EVP_EC_gen("P-256");
    Check(authorityKey_ != nullptr && serverKey_ != nullptr, "key generation");

    authorityCertificate_ = MakeCertificate(authorityKey_, "KOrvanta Test Authority", 1, nullptr);
    AddExtension(authorityCertificate_, authorityCertificate_, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(authorityCertificate_, authorityCertificate_, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be present before the server certificate's "keyid" extension is made, which copies this
    // identifier.
    AddExtension(authorityCertificate_, authorityCertificate_, NID_subject_key_identifier, "hash");
    // Signing comes after the extensions because the signature covers them. X509_sign returns the
    // signature's length, or 0 on failure.
    Check(X509_sign(authorityCertificate_, authorityKey_, EVP_sha256()) > 0, "signing the authority");

    const std::string commonName = names.empty() ? std::string("server") : names.front();
    serverCertificate_ = MakeCertificate(serverKey_, commonName.c_str(), 2, authorityCertificate_);
    AddExtension(serverCertificate_, authorityCertificate_, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(serverCertificate_, authorityCertificate_, NID_key_usage, "critical,digitalSignature");
    AddExtension(serverCertificate_, authorityCertificate_, NID_ext_key_usage, "serverAuth");
    AddExtension(serverCertificate_, authorityCertificate_, NID_authority_key_identifier, "keyid");
    std::string alternatives;
    for (const std::string& name : names)
    {
        in_addr address{};
        const bool numeric = inet_pton(AF_INET, name.c_str(), &address) == 1;
        if (!alternatives.empty())
            alternatives += ',';
        alternatives += (numeric ? "IP:" : "DNS:") + name;
    }
    if (!alternatives.empty())
        AddExtension(serverCertificate_, authorityCertificate_, NID_subject_alt_name, alternatives);
    Check(X509_sign(serverCertificate_, authorityKey_, EVP_sha256()) > 0, "signing the server certificate");
}

TLSIdentity::~TLSIdentity()
{
    X509_free(serverCertificate_);
    X509_free(authorityCertificate_);
    EVP_PKEY_free(serverKey_);
    EVP_PKEY_free(authorityKey_);
}

std::string TLSIdentity::WriteAuthorityFile(const std::string& folder) const
{
    // Shared by all identities in the process, so two writing to one folder get different files:
    // authority-1.pem, then authority-2.pem.
    static std::atomic<int> files{0};
    const std::string path = folder + "/authority-" + std::to_string(files.fetch_add(1) + 1) + ".pem";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "opening the authority file");
    const bool written = PEM_write_X509(file, authorityCertificate_) == 1;
    // Closed before the result is checked, so a failed write does not leave the file open.
    std::fclose(file);
    Check(written, "writing the authority file");
    return path;
}

}  // namespace KTestNet
