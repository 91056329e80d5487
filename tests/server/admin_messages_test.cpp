// What the admin is told: TLS files that cannot be used are said in plain
// words naming the file (a key with a passphrase is refused, never asked
// for); a TLS key and folders that others may read or write are warned of;
// a failed append names the class and the file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/school_harness.h"
#include "tests/server/server_harness.h"

namespace {

using namespace servertest;

// Every case runs the server command to its end with one unusable pair and expects exit status 1
// plus a sentence on stderr. Port 0 lets the system pick a free port, so no fixed one has to be
// available.
TEST(AdminMessages, TlsFilesThatCannotBeUsedAreSaidInPlainWords) {
    testsupport::Classroom room;
    const fs::path base = room.dir().parent_path();
    MakeWebFolder(base / "web");
    SetPassword(room.dir());
    fs::path cert, key, otherCert, otherKey;
    MakeTestCertificate(base, &cert, &key);
    // The second pair gives a key that is sound in itself but belongs to another certificate,
    // which the last case needs.
    fs::create_directory(base / "other");
    MakeTestCertificate(base / "other", &otherCert, &otherKey);
    const fs::path locked = base / "locked.pem", garbage = base / "garbage.pem";
    // The key is written encrypted with AES-256, so it cannot be loaded without its passphrase.
    // The single quotes keep a path with spaces as one shell word.
    const std::string makeLocked = "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes-256-cbc "
                                   "-pass pass:secret-words -out '" +
                                   locked.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(makeLocked.c_str()), 0);
    std::ofstream(garbage) << "not a PEM file\n";
    struct Case {
        fs::path cert, key;
        std::string says;
    };
    // Each of the first five cases pairs one bad file with a good one, so the message can only be
    // about the bad one. In the last, both files are well formed and only their match fails.
    const std::vector<Case> cases = {
        {cert, base / "missing.pem",
         "cannot read the TLS key " + (base / "missing.pem").string() + ": No such file or directory"},
        {base / "missing.pem", key, "cannot read the TLS certificate " + (base / "missing.pem").string()},
        {garbage, key, "the TLS certificate " + garbage.string() + " holds no certificate in PEM form"},
        {cert, garbage, "the TLS key " + garbage.string() + " holds no private key in PEM form"},
        {cert, locked, "the TLS key " + locked.string() + " is protected by a passphrase"},
        {cert, otherKey, "the TLS key " + otherKey.string() + " does not belong to the certificate " + cert.string()},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(RunServerCommand({"--dir", room.dir().string(), "--web", (base / "web").string(), "--port", "0",
                                    "--tls-cert", c.cert.string(), "--tls-key", c.key.string()},
                                   "", &err),
                  1)
            << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // These are traces of the library's raw error text, and the last is OpenSSL's own
        // passphrase prompt, which would show that the key had been tried interactively.
        EXPECT_EQ(err.find("asio.ssl"), std::string::npos) << err;
        EXPECT_EQ(err.find("error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("Enter PEM pass phrase"), std::string::npos) << err;
    }
}

TEST(AdminMessages, StartWarnsOfAKeyOthersMayReadAndOfFoldersEveryoneMayWrite) {
    SchoolSite site({"4a", "4b"}, {}, false);
    fs::path cert, key;
    MakeTestCertificate(site.base, &cert, &key);
    const std::vector<std::string> tls = {"--tls-cert", cert.string(), "--tls-key", key.string()};
    // Mode 0600 is set explicitly so that the silence expected of the first start does not depend
    // on the umask.
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    site.Start(tls);
    ASSERT_TRUE(site.server->Started());
    std::string err = site.server->Stderr();
    EXPECT_EQ(err.find("warning: every user"), std::string::npos) << err;
    // The first server goes before the second starts, so the next stderr read holds only the
    // second run's warnings.
    site.server.reset();

    // Adding keeps the owner's bits, so 0600 becomes 0604; the folder's mode is replaced outright
    // by 0777.
    fs::permissions(key, fs::perms::others_read, fs::perm_options::add);
    fs::permissions(site.Class("4b"), fs::perms::all);
    site.Start(tls);
    ASSERT_TRUE(site.server->Started());
    err = site.server->Stderr();
    EXPECT_NE(err.find("every user of this machine may read the TLS key " + key.string()), std::string::npos) << err;
    EXPECT_NE(err.find("every user of this machine may write in the class 4b (" + site.Class("4b").string() + ")"),
              std::string::npos)
        << err;
    // 4a keeps its mode, which shows that folders are judged one by one.
    EXPECT_EQ(err.find("the class 4a"), std::string::npos) << err;
}

TEST(AdminMessages, AFailedAppendNamesTheClassAndTheFile) {
    SchoolSite site;
    ASSERT_TRUE(site.server->Started());
    // A directory where the log file belongs makes opening it for writing fail even for root,
    // which removing permissions would not.
    fs::create_directory(site.Class("4b") / "Progress");
    const std::string line = "EVE : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n";
    // Content-Length is counted from the line, CR LF included: 60 bytes here.
    const std::string post = "POST /4b/api/progress HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                             "Content-Length: " +
                             std::to_string(line.size()) + "\r\n\r\n" + line;
    EXPECT_EQ(StatusOf(RawExchange(site.port(), post, 15000)), 500);
    const std::string err = site.server->Stderr();
    EXPECT_NE(err.find("cannot append to " + site.Class("4b").string() + "/Progress"), std::string::npos) << err;
}

}  // namespace
