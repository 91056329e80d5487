#include "server/pools.h"

namespace server {

Pools::Pools()
    : files(3),
      logins(boost::asio::make_strand(files.get_executor())),
      saves(boost::asio::make_strand(files.get_executor())),
      reports(2),
      pages(boost::asio::make_strand(reports.get_executor())) {}

void Pools::FinishFiles() { files.join(); }

void Pools::StopReports() {
    reports.stop();
    reports.join();
}

}  // namespace server
