#pragma once
// The one way out of the process.

namespace setup {

// Windows gone, pending messages pumped, temporary work file deleted, notifications sent, firewall
// exception removed, OLE uninitialised, then ExitProcess.
[[noreturn]] void exitInstaller(int exitCode);

}  // namespace setup
