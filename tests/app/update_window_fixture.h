// The main window with a headless dialog host, for the update checks, the
// update dialog and the install: notices made here, announcements and
// installers in a private folder, and helpers that let the dialog's 200 ms
// tick run until it ends.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/update/update_install.h"
#include "app/update/update_restore.h"
#include "app/update/update_ui.h"
#include "core/update/update_manifest.h"
#include "dialog_fixture.h"
#include "platform/gui/headless_dialogs.h"

namespace zelkor::testing {

inline std::unique_ptr<UpdateCheckNotice> make_notice(bool checked, UpdateVerdict verdict,
                                                      const std::string& version = "0.3.0",
                                                      bool interactive = false) {
    auto n = std::make_unique<UpdateCheckNotice>();
    n->checked = checked;
    n->verdict = verdict;
    n->interactive = interactive;
    n->manifest.version = version;
    n->manifest.published = "2025-03-01";
    if (!checked) n->error = "The server could not be found.";
    if (checked && verdict == UpdateVerdict::Invalid) n->detail = "the signature does not match";
    return n;
}

inline void write_executable(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    ::chmod(p.c_str(), 0700);
}

inline std::string whole_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Waits (real time, bounded) until COND holds; the outcome, not the timing, is tested.
template <class Cond>
bool eventually(Cond cond, int limit_ms = 30000) {
    for (int waited = 0; waited < limit_ms; waited += 10) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

class UpdateWindowTest : public DialogTest {
  protected:
    UpdateWindowTest() {
        update_install_times() = UpdateInstallTimes{};
        set_restore_program_for_testing("");
    }
    ~UpdateWindowTest() override {
        update_install_times() = UpdateInstallTimes{};
        set_restore_program_for_testing("");
        set_model_file_opener(nullptr);
    }

    // A newer release known from a local announcement whose installer is a
    // script that records its arguments into ARGS_OUT.
    void know_local_release(const std::filesystem::path& args_out, const std::string& version = "0.3.0") {
        const std::filesystem::path installer = root_ / "release" / "setup.run";
        const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args_out.string() + ".tmp' && mv '" +
                                   args_out.string() + ".tmp' '" + args_out.string() + "'\n";
        write_executable(installer, script);
        UpdateUiState& us = update_ui_state();
        us.newer_known = true;
        us.known_local_source = true;
        us.known_manifest = update::Manifest{};
        us.known_manifest.version = version;
        us.known_manifest.url = installer.string();
        us.known_manifest.size = script.size();
        std::array<std::uint8_t, 32> d{};
        sha256(script, d);
        us.known_manifest.sha256 = hex_encode(d.data(), d.size());
    }

    // Runs the dialog's ticks (and the messages the workers post) until it ends.
    void run_dialog_until_ended(gui::HeadlessDialog& d) {
        eventually([&] {
            if (!d.ended()) backend_.advance(kUpdateDialogTickMs);
            return d.ended();
        });
    }

    std::filesystem::path restore_folder() const { return root_ / "state" / "zelkor" / "restore-after-update"; }
};

}  // namespace zelkor::testing
