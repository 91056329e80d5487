// A school for the tests: a school folder whose classes are made with
// --add-class (each with its own password), a web folder, and a server
// started on it with --school.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "tests/server/server_harness.h"
#include "tests/support/scratch_folder.h"

namespace servertest {

// The teacher's password of a class in these tests.
std::string ClassPassword(const std::string& name);

// Makes class `name` of the school folder with --add-class, its help file
// from `web`; ASSERTs that it was made.
void AddSchoolClass(const fs::path& school, const std::string& name, const fs::path& web);

struct SchoolSite {
    testsupport::ScratchFolder scratch{"school-site"};
    fs::path base;    // the scratch folder, holding the rest
    fs::path school;  // the school folder
    fs::path web;
    std::optional<ServerProcess> server;

    // Makes the classes and starts the server, unless `start` is false.
    explicit SchoolSite(const std::vector<std::string>& classes = {"4a", "4b"}, std::vector<std::string> extra = {},
                        bool start = true);
    ~SchoolSite();
    SchoolSite(const SchoolSite&) = delete;
    SchoolSite& operator=(const SchoolSite&) = delete;

    void Start(std::vector<std::string> extra = {});
    fs::path Class(const std::string& name) const { return school / name; }
    void Write(const std::string& name, const std::string& file, const std::string& bytes) const;
    std::string Read(const std::string& name, const std::string& file) const;
    httplib::Client Client() const;
    int port() const { return server->port(); }
};

// Logs in to a class and returns the session cookie's "numbo_session=..."
// pair (empty on failure); `setCookie` gets the whole Set-Cookie value.
std::string LoginToClass(const SchoolSite& site, const std::string& name, const std::string& password,
                         std::string* setCookie = nullptr);

}  // namespace servertest
