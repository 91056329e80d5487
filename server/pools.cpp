#include "server/pools.h"

namespace server {

Pools::Pools(int appendThreads)
    : files(3),
      appends(appendThreads),
      logins(boost::asio::make_strand(files.get_executor())),
      checks(logins),
      saves(boost::asio::make_strand(files.get_executor())),
      reports(2),
      pages(boost::asio::make_strand(reports.get_executor())) {}

void Pools::FinishFiles() {
    appends.join();
    files.join();
}

void Pools::StopReports() {
    reports.stop();
    reports.join();
}

}  // namespace server
