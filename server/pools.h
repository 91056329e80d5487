// The threads that do the server's slow work, apart from the connections'
// threads: Asio thread pools, with strands where jobs must run one at a
// time. Reports have a pool of their own, so however many are being made or
// wait for their clients, a login or a save never waits behind them.
#pragma once

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

namespace server {

class Pools {
public:
    using Strand = boost::asio::strand<boost::asio::thread_pool::executor_type>;

    Pools();
    Pools(const Pools&) = delete;
    Pools& operator=(const Pools&) = delete;

    // Runs every job posted to `files` (and its strands), then ends its
    // threads: what waits to be written is written.
    void FinishFiles();
    // Ends the report threads once their current jobs are done; reports
    // still waiting are dropped.
    void StopReports();

    // File reads, Progress flushes, and the strands below; three threads,
    // so that a password check and a save leave one for the rest.
    boost::asio::thread_pool files;
    // Password checks, one at a time: each takes 9 MiB.
    Strand logins;
    // Roster saves, one at a time: each writes "numbo.cfg.new".
    Strand saves;

    // The pieces of the reports.
    boost::asio::thread_pool reports;
    // Report pages made one at a time: a page in the making holds its data
    // (up to some 30 MB for a large log), a made one at most 10 MB.
    Strand pages;
};

}  // namespace server
