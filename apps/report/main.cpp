// numbo-report: the teacher's report from the drill log.
#include <iostream>

#include "report/program.h"

int main(int argc, char** argv) {
    return report::RunReport(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
