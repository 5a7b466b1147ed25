#pragma once
// Wires the database form into the environment: its grid window is the system window "Database" of
// DisplayDatabase and the window commands, and with a display a PostgreSQL login asks the user.

namespace kq::links {

class TformDatabase;

// Form serves until it is replaced; nullptr takes it away again.
void ServeDatabaseWindow(TformDatabase* form);

} // namespace kq::links
