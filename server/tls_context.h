// The TLS context of the certificate chain and key given with --tls-cert and
// --tls-key: TLS 1.2 and 1.3, forward-secret authenticated suites only, no
// renegotiation. What is wrong with the files is said in plain words naming
// the file, and a key protected by a passphrase is refused without asking
// for one (a service has nobody at a terminal).
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <optional>
#include <string>

namespace server {

// The context, or none with the reason in `problem`.
std::optional<boost::asio::ssl::context> MakeTlsContext(const std::string& certificate, const std::string& key,
                                                        std::string* problem);

// A warning when others than the key's owner and group may read the key
// file, or empty.
std::string KeyFileWarning(const std::string& key);

}  // namespace server
