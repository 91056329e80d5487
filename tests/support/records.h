// Building and reading "numbo.cfg" contents for tests.
#pragma once

#include <string>
#include <vector>

#include "profile/student_record.h"

namespace testsupport {

// A pupil with the default profile and the drill's default colours.
profile::StudentRecord Pupil(const std::string& name);
// The file's bytes: the records one after the other.
std::string RosterBytes(const std::vector<profile::StudentRecord>& records);
// Whole records of a file's bytes (a shorter tail is dropped).
std::vector<profile::StudentRecord> ParseRoster(const std::string& bytes);
// "S001", "S002", ... : `count` pupils in name order.
std::vector<profile::StudentRecord> NumberedPupils(int count);

}  // namespace testsupport
