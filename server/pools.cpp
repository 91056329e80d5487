#include "server/pools.h"

namespace server {

Pools::Pools(int appendThreads)
    : files(3),
      appends(appendThreads),
      logins(boost::asio::make_strand(files.get_executor())),
      checks(logins),
      saves(boost::asio::make_strand(files.get_executor())),
      classes(kClassThreads),
      reports(2),
      pages(boost::asio::make_strand(reports.get_executor())) {}

void Pools::FinishFiles() {
    // An opening goes on to its requests' appends and reads.
    classes.join();
    appends.join();
    files.join();
}

void Pools::StopReports() {
    reports.stop();
    reports.join();
}

}  // namespace server
