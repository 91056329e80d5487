#include "server/security_headers.h"

#include <sodium.h>

#include <cstring>

#include "report/fact_grid.h"
#include "report/report_style.h"

namespace server {

namespace {

bool IsReportPath(std::string_view path) {
    return path == "/report" || path == "/report.csv" || path == "/facts.csv";
}

std::string Sha256Source(const char* text) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    char base64[sodium_base64_ENCODED_LEN(sizeof hash, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(base64) + "'";
}

}  // namespace

std::string ReportPolicy() {
    // The page's two style sheets: the report's and the facts' grids.
    static const std::string policy = "default-src 'none'; style-src " + Sha256Source(report::kReportCss) + " " +
                                      Sha256Source(report::kFactCss) +
                                      "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
    return policy;
}

void AddSecurityHeaders(std::string_view path, Response& response) {
    const bool report = IsReportPath(path) && response.status == 200;
    response.Set("Content-Security-Policy", report ? ReportPolicy() : std::string(kPagesPolicy));
    response.Set("X-Content-Type-Options", "nosniff");
    response.Set("Referrer-Policy", "no-referrer");
    // The classroom's data is never kept by a browser or a proxy; the pages
    // are checked again each time (their entity tags make that cheap).
    const bool data = path.empty() || path.rfind("/api/", 0) == 0 || IsReportPath(path);
    response.Set("Cache-Control", data ? "no-store" : "no-cache");
}

}  // namespace server
