// The add and delete dialogs of the student list.
#pragma once

namespace setup {

// Asks for a new student's sign-on name, copies the selected student as the
// template and runs the edit screen; the student is stored only by F10 there.
void AddStudent();

// Removes the selected student after the teacher confirms with Y; the last
// remaining student is never removed.
void DeleteStudent();

}  // namespace setup
