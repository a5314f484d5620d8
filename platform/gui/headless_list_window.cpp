// The headless list window: rows and a selection in memory.
#include <list>

#include "platform/gui/list_window.h"

namespace zelkor::gui {
namespace {

// Keeps a list window's spec, selection and open state in memory, so code written against
// ListWindow runs without a display. The host builds each window from a copy of the spec, keeps it
// and hands out a plain pointer. Destroying a window only marks it dead and runs the callback, so
// that pointer stays valid as long as the host.
class HeadlessListWindow : public ListWindow {
  public:
    HeadlessListWindow(ListWindowSpec spec, std::function<void()> on_destroy)
        : spec_(std::move(spec)), on_destroy_(std::move(on_destroy)), widths_(spec_.column_widths) {
        // Nothing resizes the window here, so the callback is asked once, with the spec's outer
        // width as the client width.
        if (spec_.column_widths_for) widths_ = spec_.column_widths_for(spec_.width);
    }
    bool alive() const override { return alive_; }
    void bring_to_front() override { ++fronted_; }
    void destroy() override {
        if (!alive_) return;
        // Cleared before the callback, so a destroy() from inside it returns at once.
        alive_ = false;
        if (on_destroy_) on_destroy_();
    }
    int row_count() const override { return static_cast<int>(spec_.rows.size()); }
    int selected_row() const override { return selected_; }
    void click_row(int index) override {
        if (index >= 0 && index < row_count() && spec_.rows[static_cast<std::size_t>(index)].kind == 0)
            selected_ = index;
    }
    std::array<int, 2> column_widths() const override { return widths_; }
    void press_escape() override { destroy(); }

  private:
    // Must stay declared before widths_, whose initialiser reads it.
    ListWindowSpec spec_;
    std::function<void()> on_destroy_;
    std::array<int, 2> widths_;
    bool alive_ = true;
    int selected_ = -1;
    int fronted_ = 0;
};

class HeadlessListWindowHost : public ListWindowHost {
  public:
    ListWindow* create_list_window(WindowId, const ListWindowSpec& spec, std::function<void()> on_destroy) override {
        windows_.push_back(std::make_unique<HeadlessListWindow>(spec, std::move(on_destroy)));
        return windows_.back().get();
    }

  private:
    std::list<std::unique_ptr<HeadlessListWindow>> windows_;
};

}  // namespace

std::unique_ptr<ListWindowHost> make_headless_list_window_host() { return std::make_unique<HeadlessListWindowHost>(); }

}  // namespace zelkor::gui
