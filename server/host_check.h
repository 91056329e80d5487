// Whether a request is meant for this server at all, and whether a request
// that changes something comes from this server's own pages.
//
// A web page elsewhere can point a name of its own at this machine (DNS
// rebinding) and so reach the server from the browser of anyone who opens
// it; the browser then sends that name as Host and as the page's Origin.
// So the server answers only requests whose Host names it: localhost, an IP
// address of the connection's own end (whatever address it listens on), or
// a name the admin gave. The Origin check then compares with that Host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace server {

struct HostNames {
    std::vector<std::string> names;  // given with --host
};

// True when `name` may be given with --host: a DNS name, or an IP address.
bool IsHostName(std::string_view name);

// True when the Host header `host` ("name", "name:port", "[v6]:port") names
// this server; `local` is the address the connection came in on.
bool HostAllowed(const HostNames& hosts, std::string_view host, std::string_view local);

// True when `origin` ("scheme://host[:port]") is the origin of pages served
// with this Host over HTTP or HTTPS: the same scheme, host and port, a port
// left out being the scheme's default one.
bool SameOrigin(std::string_view origin, std::string_view host, bool https);

}  // namespace server
