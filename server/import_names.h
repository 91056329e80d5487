// numbo-server --import-names FILE: a text or CSV file of pupils' names made
// new pupils of a classroom folder's list, as the teacher's page adds them,
// and saved as a save of the editor saves it.
#pragma once

#include <string>

namespace server {

// Adds the names of `namesFile` (a path, read as the admin names it) to the
// list of the classroom folder `classroom` (`shown`: its path, for the
// messages). Takes the editor's lock first, so that an open editor (desktop
// numbo-setup or the teacher's page) refuses it; keeps the previous list as
// numbo.cfx. Says on standard output what it added and refused, on standard
// error why nothing was written. Returns the exit code: 0 when the file was
// read (even if every name was refused), 1 when nothing could be done.
int ImportNamesCommand(int classroom, const std::string& shown, const std::string& namesFile);

}  // namespace server
