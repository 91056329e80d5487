// The pages' Brotli and gzip copies (NAME.br, NAME.gz beside a listed file):
// served as encodings of the listed file when the request accepts them,
// never by their own names, and refused when they are not that file.
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/web_files.h"
#include "tests/server/server_harness.h"

namespace {

using namespace servertest;

// A file that cannot be opened gives an empty string and no error, so a wrong name shows up later
// as a failed comparison.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that ends with the statement, so the bytes are written and the file
// closed before the caller goes on. An existing file is replaced.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// gzip at zlib's fastest level, so that its bytes differ from the copy the
// server would make itself (level 9): a body equal to them came from the file.
std::string GzipFast(const std::string& data) {
    z_stream z{};
    // 15 + 16 asks for the largest window and a gzip wrapper, the form that Gunzip below accepts.
    deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // Asked after the init, because the bound depends on the level and wrapper chosen there. With
    // that much room a single Z_FINISH call ends the stream; the resize below cuts off what was
    // not used.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Returns the unpacked bytes, or a marker text that matches no page when the stream is damaged,
// cut short or larger than 1 MiB unpacked.
std::string Gunzip(const std::string& packed) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string("<not gzip>");
}

std::string Brotli(const std::string& data) {
    // Goes in as the room available and comes back as the bytes written, so the string has to be
    // cut to it afterwards.
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                          reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

std::string Unbrotli(const std::string& packed) {
    std::string out(1 << 20, '\0');
    std::size_t size = out.size();
    // As with the encoder, size is first the room and then the result. Success needs a complete
    // stream that fits into the 1 MiB; otherwise the marker text is returned.
    const auto result = BrotliDecoderDecompress(packed.size(), reinterpret_cast<const std::uint8_t*>(packed.data()),
                                                &size, reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return result == BROTLI_DECODER_RESULT_SUCCESS ? out : std::string("<not brotli>");
}

// A web folder whose drill.js and drill.wasm have both copies, and whose
// unlisted notes.txt has one too.
void AddEncodedCopies(const fs::path& web) {
    // numbo.hlp and index.html get no copies on purpose of the tests below: the first shows the
    // server's own gzip, the second a request for a copy that does not exist.
    for (const char* name : {"drill.js", "drill.wasm", "notes.txt"}) {
        const std::string plain = Slurp(web / name);
        Put(web / (std::string(name) + ".br"), Brotli(plain));
        Put(web / (std::string(name) + ".gz"), GzipFast(plain));
    }
}

class EncodedPages : public ::testing::Test {
protected:
    // The folder, the copies and the password come first and the server last, so that it finds
    // them all when it starts. Its error output is printed if it does not.
    void SetUp() override {
        MakeWebFolder(web_);
        AddEncodedCopies(web_);
        SetPassword(room_.dir());
        server_.emplace(room_.dir(), web_);
        ASSERT_TRUE(server_->Started()) << server_->Stderr();
    }
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", server_->port());
        client.set_read_timeout(30, 0);
        // Leaves the body as it was sent. Otherwise the library could unpack it, and neither the
        // comparison with the copies nor the unpacking in the tests would work.
        client.set_decompress(false);
        return client;
    }
    // The order of these members matters: web_ is worked out from room_, and server_, declared
    // last, is destroyed first, while the folders are still there. It is optional because it can
    // be made only after SetUp has filled them.
    testsupport::Classroom room_;
    fs::path web_ = room_.dir().parent_path() / "web";
    std::optional<ServerProcess> server_;
};

TEST_F(EncodedPages, TheEncodingTheRequestAcceptsIsServedBrotliFirst) {
    struct Case {
        const char* path;
        const char* file;
        std::vector<std::pair<std::string, std::string>> accept;  // none: no Accept-Encoding
        const char* encoding;                                     // "" for the file as it is
        bool fromCopy;                                            // the body is the NAME.br / NAME.gz beside it
    };
    // Weights are not ranked: with "gzip;q=1, br;q=0.1" Brotli still wins. A weight of 0 does rule
    // an encoding out, which leaves gzip in the third row and the file as it is in the eighth.
    // "x-gzip" counts as gzip, and "*" takes in Brotli.
    const std::vector<Case> cases = {
        {"/drill.js", "drill.js", {{"Accept-Encoding", "gzip, deflate, br"}}, "br", true},
        {"/drill.wasm", "drill.wasm", {{"Accept-Encoding", "gzip;q=1, br;q=0.1"}}, "br", true},
        {"/drill.js", "drill.js", {{"Accept-Encoding", "br;q=0, gzip"}}, "gzip", true},
        {"/drill.wasm", "drill.wasm", {{"Accept-Encoding", "x-gzip"}}, "gzip", true},
        {"/drill.js", "drill.js", {{"Accept-Encoding", "*"}}, "br", true},
        {"/drill.js", "drill.js", {}, "", false},
        {"/drill.js", "drill.js", {{"Accept-Encoding", "identity"}}, "", false},
        {"/drill.js", "drill.js", {{"Accept-Encoding", "br;q=0, gzip;q=0"}}, "", false},
        // Without a .br the server's own gzip still goes.
        {"/numbo.hlp", "numbo.hlp", {{"Accept-Encoding", "br, gzip"}}, "gzip", false},
    };
    auto client = Client();
    for (const Case& c : cases) {
        const std::string what = std::string(c.path) + " " + (c.accept.empty() ? "(none)" : c.accept[0].second);
        const std::string plain = Slurp(web_ / c.file);
        httplib::Headers headers(c.accept.begin(), c.accept.end());
        const auto r = client.Get(c.path, headers);
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(r->status, 200) << what;
        // Wanted on the uncompressed answers too: a cache that kept one without it could give it
        // to clients that ask for another encoding.
        EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding") << what;
        EXPECT_EQ(r->get_header_value("Content-Encoding"), c.encoding) << what;
        const std::string encoding = c.encoding;
        if (encoding == "br") {
            EXPECT_EQ(Unbrotli(r->body), plain) << what;
        } else if (encoding == "gzip") {
            EXPECT_EQ(Gunzip(r->body), plain) << what;
        } else {
            EXPECT_EQ(r->body, plain) << what;
        }
        if (c.fromCopy) {
            // Unpacking to the right text would also succeed with a copy the server packed itself.
            // Equal bytes show that the file beside the page was sent.
            EXPECT_EQ(r->body, Slurp(web_ / (std::string(c.file) + (encoding == "br" ? ".br" : ".gz")))) << what;
        }

        // Each encoding has its own tag: the browser's copy in one encoding
        // is not taken for another.
        const std::string tag = r->get_header_value("ETag");
        httplib::Headers again = headers;
        again.emplace("If-None-Match", tag);
        // A 304 has no body; closing the connection keeps the client from waiting for one.
        again.emplace("Connection", "close");
        EXPECT_EQ(client.Get(c.path, again)->status, 304) << what;
    }
    auto client2 = Client();
    const auto brotliTag = client2.Get("/drill.js", {{"Accept-Encoding", "br"}})->get_header_value("ETag");
    const auto gzipTag = client2.Get("/drill.js", {{"Accept-Encoding", "gzip"}})->get_header_value("ETag");
    const auto plainTag = client2.Get("/drill.js")->get_header_value("ETag");
    EXPECT_NE(brotliTag, gzipTag);
    EXPECT_NE(brotliTag, plainTag);
    EXPECT_NE(gzipTag, plainTag);
    // The tag is a current one, but for the Brotli form. A 304 here would tell the browser to use
    // Brotli bytes as the plain script, so the full file must come.
    const auto stale = client2.Get("/drill.js", {{"Accept-Encoding", "identity"}, {"If-None-Match", brotliTag}});
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->status, 200);
    EXPECT_EQ(stale->body, Slurp(web_ / "drill.js"));
}

TEST_F(EncodedPages, CopiesAreNeverServedByTheirOwnNames) {
    auto client = Client();
    // Covers copies of listed files, an unlisted file with its copies, and a copy that was never
    // made. All get the same 404, so the answer does not tell which of them exist.
    for (const char* path : {"/drill.js.br", "/drill.js.gz", "/drill.wasm.br", "/notes.txt", "/notes.txt.br",
                             "/notes.txt.gz", "/index.html.br"}) {
        for (const char* accept : {"br, gzip", "identity"}) {
            const auto r = client.Get(path, {{"Accept-Encoding", accept}});
            ASSERT_TRUE(r) << path;
            EXPECT_EQ(r->status, 404) << path << " " << accept;
            EXPECT_EQ(r->body.find(Slurp(web_ / "drill.js.br")), std::string::npos) << path;
        }
    }
}

// A copy that is not the file beside it (another build's, or not
// compressed at all), or not a plain file, keeps the pages from being served.
TEST(EncodedPageCopies, CopiesThatAreNotTheFileAreRefused) {
    testsupport::Classroom room;
    const fs::path web = room.dir().parent_path() / "web";
    MakeWebFolder(web);
    const std::string script = Slurp(web / "drill.js");
    struct Case {
        const char* name;
        std::string bytes;  // empty: a link to drill.js
    };
    // The first three rows are sound streams of a different text, so unpacking without an error is
    // not enough: the result has to be compared with drill.js. The fourth unpacks to the right
    // text but has bytes after its end. The next two are the bare script under a copy's name.
    const std::vector<Case> refused = {
        {"drill.js.br", Brotli(script + "// another build\n")},
        {"drill.js.gz", GzipFast(script + "// another build\n")},
        {"drill.js.br", Brotli(script.substr(0, script.size() / 2))},
        {"drill.js.gz", GzipFast(script) + "trailing"},
        {"drill.js.br", script},
        {"drill.js.gz", script},
        {"drill.js.br", ""},
    };
    for (const Case& c : refused) {
        // Clears the copy of the round before, so that one copy at a time is there and the error
        // can be about no other. Removing a name that does not exist is no error, and removing a
        // link leaves drill.js itself alone.
        fs::remove(web / "drill.js.br");
        fs::remove(web / "drill.js.gz");
        if (c.bytes.empty()) {
            fs::create_symlink(web / "drill.js", web / c.name);
        } else {
            Put(web / c.name, c.bytes);
        }
        try {
            server::LoadWebFiles(web.string());
            ADD_FAILURE() << c.name << " was taken";
        } catch (const std::runtime_error& e) {
            // The message must name the copy; an error about something else in the folder would
            // otherwise pass as the refusal.
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
    // The last round left a link to drill.js here. Writing through it would replace the script
    // itself with Brotli bytes, so it has to go before the good copy is put in its place.
    fs::remove(web / "drill.js.br");
    fs::remove(web / "drill.js.gz");
    Put(web / "drill.js.br", Brotli(script));
    const server::WebFiles files = server::LoadWebFiles(web.string());
    const server::WebFile* file = server::FindWebFile(files, "/drill.js");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->brotli, Slurp(web / "drill.js.br"));
    // There is no .gz file now, so this gzip form was made while loading. Its bytes are not fixed
    // by the test; it just has to unpack to the script.
    EXPECT_EQ(Gunzip(file->gzip), script);
}

TEST(EncodedPageCopies, BrotliIsAcceptedAsTheHeaderSays) {
    // An entry that names br outweighs "*", whichever comes first: "*;q=0, br" accepts and
    // "br;q=0, *" refuses. Names match as whole words without regard to case, so "BR" counts and
    // "brotli" does not, and 0.000 is as much a refusal as 0.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"br", true},      {"gzip, deflate, br", true}, {"BR;q=0.5", true},   {"*", true},
        {"", false},       {"identity", false},         {"gzip", false},      {"br;q=0", false},
        {"brotli", false}, {"*;q=0, br", true},         {"br;q=0, *", false}, {"br;q=0.000", false},
    };
    for (const auto& [header, expected] : cases) EXPECT_EQ(server::AcceptsBrotli(header), expected) << header;
}

}  // namespace
