// The shell fixture with a headless dialog host in place of the GTK one.
#pragma once
#include "app/dialogs/dialogs.h"
#include "platform/gui/headless_dialogs.h"
#include "shell_fixture.h"

namespace zelkor::testing {

class DialogTest : public ShellTest {
  protected:
    DialogTest() {
        auto host = std::make_unique<gui::HeadlessDialogHost>();
        host_ = host.get();
        set_dialog_host(std::move(host));
        window_ = create_main_window();
        state_.main_window = window_;
    }
    ~DialogTest() override { set_dialog_host(nullptr); }

    gui::HeadlessDialogHost* host_ = nullptr;
    gui::WindowId window_ = 0;
};

}  // namespace zelkor::testing
