// The threads that do the server's slow work, apart from the connections'
// threads: Asio thread pools, with strands where jobs must run one at a
// time. Reports have a pool of their own, so however many are being made or
// wait for their clients, a login or a save never waits behind them.
#pragma once

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include "server/password_checks.h"

namespace server {

class Pools {
public:
    using Strand = boost::asio::strand<boost::asio::thread_pool::executor_type>;

    // `appendThreads`: Progress files flushed at once (one for a server of
    // one folder, whose one writer flushes one batch at a time).
    explicit Pools(int appendThreads = 1);
    Pools(const Pools&) = delete;
    Pools& operator=(const Pools&) = delete;

    // Runs every job posted to `classes`, `appends` and `files` (and its
    // strands), then ends their threads: what waits to be written is written.
    void FinishFiles();
    // Ends the report threads once their current jobs are done; reports
    // still waiting are dropped.
    void StopReports();

    // File reads, and the strands below; three threads, so that a password
    // check and a save leave one for the rest.
    boost::asio::thread_pool files;
    // Appends to Progress: each class's writer runs one job at a time here,
    // and a flush mostly waits for the disk, so a school's classes flush
    // side by side (the file system joins flushes that come together).
    boost::asio::thread_pool appends;
    // Password checks, one at a time: each takes 9 MiB. Logins go through
    // `checks`, which picks which waiting check runs next.
    Strand logins;
    PasswordChecks checks;
    // Roster saves, one at a time: each writes "numbo.cfg.new".
    Strand saves;

    // A school's classes opened, the first time each is asked for (their
    // folders, the school's listing, their help files and Progress tidied),
    // and the looks for classes to let go: file operations that a slow disk
    // or a hostile folder may hold up, so they run here, never on a
    // connection's thread, and beside the reads, not in their way.
    static constexpr int kClassThreads = 2;
    boost::asio::thread_pool classes;

    // The pieces of the reports.
    boost::asio::thread_pool reports;
    // Report pages made one at a time: a page in the making holds its data
    // (up to some 30 MB for a large log), a made one at most 10 MB.
    Strand pages;
};

}  // namespace server
