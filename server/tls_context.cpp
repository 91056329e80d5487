#include "server/tls_context.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace server {

namespace {

namespace ssl = boost::asio::ssl;

// TLS 1.2 suites offered: forward secret (ECDHE) and authenticated
// encryption (AES-GCM, ChaCha20-Poly1305) only. TLS 1.3 has no others.
constexpr char kTls12Ciphers[] = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                 "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                 "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// OpenSSL's own callback would ask on the terminal. This one gives no
// passphrase and notes that one was wanted.
int RefusePassphrase(char*, int, int, void* asked) {
    if (asked != nullptr) *static_cast<bool*>(asked) = true;
    return -1;
}

// The file can be opened for reading; else the reason.
std::string Unreadable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::strerror(errno);
    std::fclose(file);
    return {};
}

}  // namespace

std::optional<ssl::context> MakeTlsContext(const std::string& certificate, const std::string& key,
                                           std::string* problem) {
    auto fail = [problem](std::string why) {
        *problem = std::move(why);
        ERR_clear_error();
        return std::optional<ssl::context>();
    };
    if (const std::string why = Unreadable(certificate); !why.empty()) {
        return fail("cannot read the TLS certificate " + certificate + ": " + why);
    }
    if (const std::string why = Unreadable(key); !why.empty()) {
        return fail("cannot read the TLS key " + key + ": " + why);
    }
    std::optional<ssl::context> tls(std::in_place, ssl::context::tls_server);
    SSL_CTX* context = tls->native_handle();
    tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
    if (SSL_CTX_set_cipher_list(context, kTls12Ciphers) != 1)
        return fail("this OpenSSL offers no usable TLS 1.2 suite");
    if (SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1) {
        return fail("the TLS certificate " + certificate +
                    " holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)");
    }
    // Asio keeps a callback object of its own in the user data and deletes
    // it with the context: the flag is there only while the key is read.
    bool asked = false;
    SSL_CTX_set_default_passwd_cb(context, RefusePassphrase);
    SSL_CTX_set_default_passwd_cb_userdata(context, &asked);
    const int keyRead = SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_set_default_passwd_cb_userdata(context, nullptr);
    if (keyRead != 1) {
        if (asked) {
            return fail("the TLS key " + key +
                        " is protected by a passphrase, which the server does not ask for: "
                        "give it a copy without one (openssl pkey -in " +
                        key +
                        " -out NEW-KEY), readable by the "
                        "server's user only");
        }
        const unsigned long error = ERR_peek_last_error();
        if (ERR_GET_REASON(error) == X509_R_KEY_VALUES_MISMATCH) {
            return fail("the TLS key " + key + " does not belong to the certificate " + certificate);
        }
        return fail("the TLS key " + key + " holds no private key in PEM form (-----BEGIN PRIVATE KEY-----)");
    }
    if (SSL_CTX_check_private_key(context) != 1) {
        return fail("the TLS key " + key + " does not belong to the certificate " + certificate);
    }
    ERR_clear_error();
    return tls;
}

std::string KeyFileWarning(const std::string& key) {
    struct stat info {};
    if (::stat(key.c_str(), &info) != 0 || (info.st_mode & S_IROTH) == 0) return {};
    return "warning: every user of this machine may read the TLS key " + key + " (chmod o-r " + key + ")";
}

}  // namespace server
