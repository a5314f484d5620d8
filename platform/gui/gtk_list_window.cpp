// The list window on GTK: a GtkWindow with a scrolled GtkTreeView of two text
// columns; heading rows bold in the heading colour, heading and blank rows not
// selectable; column widths follow the window's width.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <list>

#include "platform/gui/list_window.h"

namespace zelkor::gui {
namespace {

// Shows a fixed list of two-column rows in a GTK window of its own and hands the caller a
// ListWindow to drive it. The constructor copies the rows into a GtkListStore, whose extra model
// columns carry the row kind, weight and colour that the renderers and the selection filter read.
// window_ doubles as the life flag: GTK's destroy signal clears it and then runs the owner's
// callback, after which row queries give 0 or -1 and actions do nothing. The host owns the window
// objects and frees dead ones when the next window is created.
enum { kColFirst, kColSecond, kColKind, kColWeight, kColColour, kColCount };

// The three signal handlers hold a bare pointer to this object, so it must stay at one address for
// as long as the GTK window exists.
class GtkListWindow : public ListWindow {
  public:
    GtkListWindow(Backend& backend, WindowId owner, const ListWindowSpec& spec, std::function<void()> on_destroy)
        : spec_(spec), on_destroy_(std::move(on_destroy)) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
        gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
        if (void* parent = backend.native_toplevel(owner)) {
            gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(parent));
            // When the owner goes, GTK destroys this window too; that arrives through the same
            // destroy signal as Escape or the close button.
            gtk_window_set_destroy_with_parent(GTK_WINDOW(window_), TRUE);
            gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
        } else {
            gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
        }
        gtk_window_set_default_size(GTK_WINDOW(window_), spec.width, spec.height);
        GdkGeometry geometry{};
        geometry.min_width = spec.min_width;
        geometry.min_height = spec.min_height;
        // GDK_HINT_MIN_SIZE makes GTK read just the two minimum fields, so the zeroed rest of the
        // geometry has no effect.
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);

        store_ = gtk_list_store_new(kColCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT, G_TYPE_INT, G_TYPE_STRING);
        char colour[16];
        // The mask drops bits above the 24 colour bits, which keeps the text at seven characters:
        // 0x1A2B3C gives "#1A2B3C".
        std::snprintf(colour, sizeof colour, "#%06X", spec.heading_rgb & 0xFFFFFF);
        for (const ListRow& row : spec.rows) {
            GtkTreeIter it;
            gtk_list_store_append(store_, &it);
            // The store copies the strings, so colour and the spec's rows need not outlive this
            // call. A null colour leaves the renderer with the theme's own foreground. The closing
            // -1 ends the argument list.
            gtk_list_store_set(store_, &it, kColFirst, row.cells[0].c_str(), kColSecond, row.cells[1].c_str(), kColKind,
                               row.kind, kColWeight, row.kind == 1 ? 700 : 400, kColColour,
                               row.kind == 1 ? colour : nullptr, -1);
        }
        view_ = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
        // The view holds its own reference, so dropping this one ties the store's life to the
        // view. store_ is borrowed from here on and may be read only while window_ is set.
        g_object_unref(store_);
        gtk_tree_view_set_headers_clickable(GTK_TREE_VIEW(view_), FALSE);
        for (int c = 0; c < 2; ++c) {
            GtkCellRenderer* r = gtk_cell_renderer_text_new();
            g_object_set(r, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
            // Both columns take weight and foreground from the same model columns, so a heading
            // row is bold and coloured across its whole width.
            columns_[c] = gtk_tree_view_column_new_with_attributes(spec.columns[static_cast<std::size_t>(c)].c_str(), r,
                                                                   "text", c == 0 ? kColFirst : kColSecond, "weight",
                                                                   kColWeight, "foreground", kColColour, nullptr);
            gtk_tree_view_column_set_sizing(columns_[c], GTK_TREE_VIEW_COLUMN_FIXED);
            // GTK takes -1 as "no fixed width", so widths of 0 or less are raised to 1.
            gtk_tree_view_column_set_fixed_width(columns_[c], std::max(1, spec.column_widths[static_cast<std::size_t>(c)]));
            gtk_tree_view_append_column(GTK_TREE_VIEW(view_), columns_[c]);
        }
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view_));
        gtk_tree_selection_set_mode(sel, GTK_SELECTION_SINGLE);
        // GTK asks this function before it changes a row's selection, for user clicks and for
        // click_row alike. Kind 0 may be selected and other kinds may not; a path without an
        // iterator leaves kind at 0 and is let through.
        gtk_tree_selection_set_select_function(
            sel,
            +[](GtkTreeSelection*, GtkTreeModel* model, GtkTreePath* path, gboolean selected, gpointer) -> gboolean {
                if (selected) return TRUE;  // leaving a row is always allowed
                GtkTreeIter it;
                int kind = 0;
                if (gtk_tree_model_get_iter(model, &it, path)) gtk_tree_model_get(model, &it, kColKind, &kind, -1);
                return kind == 0;
            },
            nullptr, nullptr);
        GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        gtk_container_add(GTK_CONTAINER(scroll), view_);
        gtk_container_add(GTK_CONTAINER(window_), scroll);

        // TRUE ends the handling of the key, which matters because the window has just been
        // destroyed. Other keys return FALSE and go on to the tree view, so the arrow keys still
        // work.
        g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer d) -> gboolean {
                             if (e->keyval != GDK_KEY_Escape) return FALSE;
                             static_cast<GtkListWindow*>(d)->destroy();
                             return TRUE;
                         }),
                         this);
        // Widths are worked out again on each allocation from the window's new width. Without a
        // column_widths_for function the initial widths stay.
        g_signal_connect(window_, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* a, gpointer d) {
                             auto* self = static_cast<GtkListWindow*>(d);
                             if (!self->spec_.column_widths_for) return;
                             const auto w = self->spec_.column_widths_for(a->width);
                             for (int c = 0; c < 2; ++c)
                                 gtk_tree_view_column_set_fixed_width(self->columns_[c], std::max(1, w[static_cast<std::size_t>(c)]));
                         }),
                         this);
        // window_ is cleared before gone() runs, so the owner's callback sees alive() as false and
        // a destroy() from inside it does nothing.
        g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                             auto* self = static_cast<GtkListWindow*>(d);
                             self->window_ = nullptr;
                             self->gone();
                         }),
                         this);
        // Showing comes after the handlers are connected, so the first size allocation already
        // sets the column widths.
        gtk_widget_show_all(window_);
        gtk_widget_grab_focus(view_);
    }
    // Destroying the widget emits the destroy signal while the members are still intact, so
    // on_destroy_ also runs when the object is deleted with its window open.
    ~GtkListWindow() override {
        if (window_) {
            GtkWidget* w = window_;
            window_ = nullptr;
            gtk_widget_destroy(w);
        }
    }

    bool alive() const override { return window_ != nullptr; }
    void bring_to_front() override {
        if (window_) gtk_window_present(GTK_WINDOW(window_));
    }
    void destroy() override {
        if (window_) gtk_widget_destroy(window_);  // the destroy signal clears window_
    }
    int row_count() const override {
        return window_ ? gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store_), nullptr) : 0;
    }
    // The list is flat, so the first path index is the row number, headings and blank rows
    // counted. The indices belong to the path and must be read before it is freed.
    int selected_row() const override {
        if (!window_) return -1;
        GtkTreeModel* model = nullptr;
        GtkTreeIter it;
        if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(view_)), &model, &it)) return -1;
        GtkTreePath* path = gtk_tree_model_get_path(model, &it);
        const int index = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
        return index;
    }
    void click_row(int index) override {
        if (!window_ || index < 0 || index >= row_count()) return;
        GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
        gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(view_)), path);
        gtk_tree_path_free(path);
    }
    std::array<int, 2> column_widths() const override {
        return {gtk_tree_view_column_get_fixed_width(columns_[0]), gtk_tree_view_column_get_fixed_width(columns_[1])};
    }
    // Sends a made-up key press through GTK's normal event handling, so the key-press handler
    // above does the closing. The window may be gone when gtk_main_do_event returns, and nothing
    // but the local event is touched after it.
    void press_escape() override {
        if (!window_) return;
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        // The event owns a reference to its GDK window and gdk_event_free drops it, hence the
        // extra reference taken here.
        ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
        ev->key.send_event = TRUE;
        ev->key.keyval = GDK_KEY_Escape;
        GdkDisplay* display = gtk_widget_get_display(window_);
        if (GdkDevice* kb = gdk_seat_get_keyboard(gdk_display_get_default_seat(display))) gdk_event_set_device(ev, kb);
        gtk_main_do_event(ev);
        gdk_event_free(ev);
    }

  private:
    // destroyed_ limits the owner's callback to one call, however often GTK emits the destroy
    // signal.
    void gone() {
        if (destroyed_) return;
        destroyed_ = true;
        if (on_destroy_) on_destroy_();
    }
    ListWindowSpec spec_;
    std::function<void()> on_destroy_;
    GtkWidget* window_ = nullptr;
    GtkWidget* view_ = nullptr;
    GtkListStore* store_ = nullptr;
    GtkTreeViewColumn* columns_[2] = {nullptr, nullptr};
    bool destroyed_ = false;
};

class GtkListWindowHost : public ListWindowHost {
  public:
    explicit GtkListWindowHost(Backend& backend) : backend_(backend) {}
    // The returned pointer stays owned by the host. Once its window is destroyed, it is valid only
    // until the next call of this method, or until the host goes.
    ListWindow* create_list_window(WindowId owner, const ListWindowSpec& spec, std::function<void()> on_destroy) override {
        // Windows destroyed earlier are freed here, never inside their own signals.
        windows_.remove_if([](const std::unique_ptr<GtkListWindow>& w) { return !w->alive(); });
        windows_.push_back(std::make_unique<GtkListWindow>(backend_, owner, spec, std::move(on_destroy)));
        return windows_.back().get();
    }

  private:
    Backend& backend_;
    std::list<std::unique_ptr<GtkListWindow>> windows_;
};

}  // namespace

std::unique_ptr<ListWindowHost> make_list_window_host(Backend& backend) {
    if (backend.name() == "gtk") return std::make_unique<GtkListWindowHost>(backend);
    return make_headless_list_window_host();
}

}  // namespace zelkor::gui
