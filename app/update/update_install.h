// Installing an update across windows. Every model lives in its own process,
// so before the installer replaces the program every instance of the same
// executable keeps its work (a restore record and a recovery copy) and closes.
// The installing window takes the install lock, keeps its own work, asks each
// other instance over its channel socket, waits for them to exit, records the
// attempt and starts the verified installer. The other side is the answer of
// a window that is asked. A failure anywhere gives every closed model back at
// once, each in a new instance. UI thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/update/update.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/messages.h"

namespace zelkor {

// The name of the prepare-for-update request. A registered message's number is
// only known inside one process, so the channel names the request.
inline constexpr const char* kPrepareForUpdateName = "Zelkor.PrepareForUpdate.v1";
// The two answers, the same in every build: the work is kept and the window is
// closing, or the work could not be kept. Anything else means neither.
inline constexpr gui::LRESULT kPrepareAccepted = 0x5A4B0001;
inline constexpr gui::LRESULT kPrepareRefused = 0x5A4B0002;

// The registered message's id in this process.
std::uint32_t prepare_for_update_message();
// The answer of this window to another window's install.
gui::LRESULT on_prepare_for_update(gui::WindowId window);

// Another running instance of this executable: its window's channel socket.
struct InstanceWindow {
    std::filesystem::path socket;
    int pid = 0;
};
// The channel sockets of other processes whose executable is ours, byte for
// byte, in the sockets' order.
std::vector<InstanceWindow> other_instance_windows();
// readlink of /proc/PID/exe; empty when it cannot be read.
std::string process_image_path(int pid);
// The running executable; empty when it cannot be read.
std::string module_path();
// The title of another instance's window for messages ("process N" when it
// cannot be read).
std::string instance_window_title(int pid);

// True for an executable under /usr/ or /opt/ (installed for all users).
bool path_installs_for_all_users(const std::string& executable);
bool installs_for_all_users();
// The installer's arguments after its path.
std::vector<std::string> installer_arguments(const std::string& installer_path, bool all_users);
// Starts the verified installer (for all users through pkexec); nothing waits
// for it. False with "Could not start the installer (code N):\n" + path.
bool launch_installer(const DownloadResult& download, std::string* error);

// $XDG_RUNTIME_DIR/zelkor/update-install.lock (empty without that folder).
std::filesystem::path install_lock_path();
// Takes the install lock without waiting; true when this state holds it.
bool take_install_lock(UpdateDialogState& state);
void release_install_lock(UpdateDialogState& state);
// Keeps the lock held until the process ends (the installer was started).
void keep_install_lock(UpdateDialogState& state);

// One 200 ms step of the installing window's dialog.
void install_update(gui::DialogHandle& dialog, UpdateDialogState& state);
// Gives up: the message is kept as the dialog's error, this window's record
// goes, the windows that already closed reopen their models, the dialog ends
// with 4.
void abandon_update_install(gui::DialogHandle& dialog, UpdateDialogState& state, const std::string& message);

// Waits of the install; tests shorten them.
struct UpdateInstallTimes {
    int answer_ms = 60000;        // one other window's answer
    int exit_wait_ms = 20000;     // all other instances exiting
    int abandon_exit_ms = 10000;  // each instance exiting after an abandon
    int idle_ms = 10000;          // each restarted instance becoming idle
};
UpdateInstallTimes& update_install_times();

}  // namespace zelkor
