// Where the profile file beside the program is kept when its user may not write there: as
// Windows keeps the files that an older program writes under its program folder in a store of
// the user's own. A profile file in the running executable's folder that neither it nor the
// folder can be written by the user lives in $XDG_CONFIG_HOME/NAME/NAME.ini (~/.config when
// the variable is unset), NAME being the file's name without its extension. Until that file
// exists, reads find the file beside the program, if there is one, and the first write starts
// from its text; from then on the user's file alone counts. Every other file is itself.
#pragma once

#include <string>

namespace os {

// Where the profile functions keep the file at `path` for this user.
std::string ProfileStore(const std::string& path);

}  // namespace os
