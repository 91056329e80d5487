/*
 * Builds a throwaway school on disk and runs a server on it. The constructor lays out the folders,
 * adds the classes, then starts the server unless told to leave that to a later Start. Write and
 * Read go straight to a class's files, while Client and LoginToClass go through the server and
 * need it started.
 */
#include "tests/server/school_harness.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace servertest {

std::string ClassPassword(const std::string& name) { return "password-of-" + name; }

void AddSchoolClass(const fs::path& school, const std::string& name, const fs::path& web) {
    std::string err;
    // A failed ASSERT leaves only this function, so the constructor still goes on to the next
    // class.
    ASSERT_EQ(RunServerCommand({"--school", school.string(), "--add-class", name, "--web", web.string()},
                               ClassPassword(name) + "\n", &err),
              0)
        << err;
}

SchoolSite::SchoolSite(const std::vector<std::string>& classes, std::vector<std::string> extra, bool start)
    : base(scratch.path()) {
    school = base / "school";
    web = base / "web";
    fs::create_directory(school);
    MakeWebFolder(web);
    // The school's list page uses the start page's style sheet and icon.
    std::ofstream(web / "numbo.css") << ".start { margin: auto; }\n";
    fs::copy_file(web / "icon.png", web / "numbo.png");
    // Appends, so the entries already in the list stay; MakeWebFolder must have run before this.
    std::ofstream(web / "numbo-web.list", std::ios::app) << "numbo.css\nnumbo.png\n";
    for (const std::string& name : classes) AddSchoolClass(school, name, web);
    if (start) Start(std::move(extra));
}

// The server goes before its folders do.
SchoolSite::~SchoolSite() { server.reset(); }

void SchoolSite::Start(std::vector<std::string> extra) {
    std::vector<std::string> args{"--school", school.string(), "--web", web.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    server.emplace(ServerArguments{args, base});
}

void SchoolSite::Write(const std::string& name, const std::string& file, const std::string& bytes) const {
    std::ofstream(Class(name) / file, std::ios::binary) << bytes;
}

std::string SchoolSite::Read(const std::string& name, const std::string& file) const {
    // A file that is missing reads as "", which tests use to check that nothing was written.
    std::ifstream in(Class(name) / file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

httplib::Client SchoolSite::Client() const {
    httplib::Client client("127.0.0.1", server->port());
    client.set_keep_alive(true);
    client.set_read_timeout(30, 0);
    // Bodies stay as the server sent them, compressed or not.
    client.set_decompress(false);
    return client;
}

std::string LoginToClass(const SchoolSite& site, const std::string& name, const std::string& password,
                         std::string* setCookie) {
    auto client = site.Client();
    const auto result = client.Post("/" + name + "/api/login", password, "text/plain");
    if (!result || result->status != 204) return {};
    const std::string cookie = result->get_header_value("Set-Cookie");
    if (setCookie != nullptr) *setCookie = cookie;
    // Keeps what precedes the first ';': "numbo_session=x; Path=/" gives "numbo_session=x".
    // Without a ';' the whole value is kept.
    return cookie.substr(0, cookie.find(';'));
}

}  // namespace servertest
