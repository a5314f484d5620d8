// Template dialogs on GTK 3: each template becomes a GtkWindow holding a
// GtkFixed in which every control sits at its dialog-unit rectangle converted
// with the dialog font (average character width / 4, height / 8). The dialog
// font "Segoe UI" is the desktop's message font at the template's point size.
// Modal dialogs run a nested main loop until EndDialog; Esc and the close box
// send IDCANCEL, Enter the default button (a focused button takes Enter itself).
#include <gtk/gtk.h>

#include <cmath>
#include <cstring>
#include <list>
#include <map>

#include "core/foundation/utf8.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/pango_font.h"

namespace zelkor::gui {
namespace {

// The one observer for the whole process, kept in a function-local static so it is constructed on
// first use. set_gtk_dialog_observer fills it and notify_shown calls it; an empty function means
// nobody is watching.
std::function<void(GtkDialogProbe&)>& observer_slot() {
    static std::function<void(GtkDialogProbe&)> observer;
    return observer;
}

// "&Open" -> "_Open", "&&" -> "&", "_" -> "__" (GTK's mnemonic marker).
std::string mnemonic_text(const std::string& text) {
    std::string out;
    // One pass with one character of lookahead. "A&&B_C" gives "A&B__C": the pair of ampersands is
    // taken in one step, so its second half cannot start a mnemonic, and the underscore is doubled
    // so that GTK draws it instead of underlining the C. A lone '&' at the end of the text still
    // becomes '_'.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

// Turns CR LF line ends into the plain LF that a GTK label breaks lines on; a lone CR is dropped
// without leaving a break.
std::string without_cr(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The text a label shows for a template text: mnemonics drawn as GTK does
// unless SS_NOPREFIX.
std::string label_plain(const std::string& text, bool prefix) {
    // With SS_NOPREFIX every ampersand is literal text, so only the carriage returns go.
    if (!prefix) return without_cr(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A single '&' is dropped and leaves no underline, while a doubled one yields one '&':
        // "&Name && Co" becomes "Name & Co". The result goes to a plain label, so underscores need
        // no doubling here, unlike in mnemonic_text.
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return without_cr(out);
}

// Removes the theme's minimum heights and vertical padding. A GTK size request is only a lower
// bound, so without this the theme could make a control taller than its template rectangle and let
// it run into its neighbour.
const char* kCompactCss =
    "entry { min-height: 0; padding-top: 0; padding-bottom: 0; }"
    "button { min-height: 0; padding: 0 6px; }"
    "combobox button { min-height: 0; padding-top: 0; padding-bottom: 0; }"
    "checkbutton { min-height: 0; padding: 0; }"
    ".zelkor-note { opacity: 0.75; }";

class GtkHostDialog;

// CHILD in a framed, vertically scrolling box of W x H pixels.
GtkWidget* framed_scroll(GtkWidget* child, int w, int h) {
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scroll), child);
    gtk_widget_set_size_request(scroll, w, h);
    return scroll;
}

// The state of one template item. Signal handlers receive a pointer to this struct as their user
// data, so its address must not change once make_control has connected them; it lives in a
// std::map, whose elements stay in place while others are added.
struct Control {
    DialogItemLayout item;
    // Differs from widget where the control sits in a scrolling box or a sunken frame; otherwise
    // both point to the same widget.
    GtkWidget* outer = nullptr;   // the widget placed in the fixed container
    GtkWidget* widget = nullptr;  // the control itself
    GtkWidget* title = nullptr;   // command link: its title and note labels
    GtkWidget* note = nullptr;
    // A borrowed pointer: the tree view holds the reference, so it is valid as long as the view
    // is. Null for everything but list boxes, and used as the test for one.
    GtkListStore* store = nullptr;  // list box entries
    // Counted by add_string and cleared by reset_content; set_cur_sel checks its index against it.
    int entries = 0;
    // Font and colour are remembered here because a label's attribute list is replaced as a whole:
    // changing one of them means building the list again from all of them.
    double font_scale = 1.0;
    int font_weight = 0;
    bool coloured = false;
    std::uint32_t colour = 0;
    // Lets a captureless signal handler get from its control back to the dialog and its procedure.
    GtkHostDialog* owner = nullptr;
};

// One dialog, from template to result. The order of calls is construction, build, then either
// run_modal or start_modeless; the item methods rely on the widgets that build creates. User
// actions reach the dialog procedure through command, and the procedure calls back into this
// object through DialogHandle. The handlers hold a raw pointer to the object, so it is neither
// copied nor moved after build.
class GtkHostDialog : public DialogHandle, public GtkDialogProbe {
  public:
    GtkHostDialog(Backend& backend, DialogLayout layout, DialogProc proc, bool modal)
        : backend_(backend), layout_(std::move(layout)), proc_(std::move(proc)), modal_(modal) {}
    ~GtkHostDialog() override {
        // If the owner has already taken the window down, destroying it again is skipped and just
        // the reference is released. Otherwise gtk_widget_destroy fires the "destroy" handler from
        // here, while all members still exist.
        if (window_) {
            if (!toolkit_destroyed_) gtk_widget_destroy(window_);
            g_object_unref(window_);  // the reference taken when it was made
        }
        if (loop_) g_main_loop_unref(loop_);
    }

    bool build(WindowId owner);
    std::intptr_t run_modal(LPARAM param);
    void start_modeless(LPARAM param);
    // False as soon as the dialog was closed by destroy() or by the toolkit. A dialog that has
    // merely ended still counts as alive.
    bool alive() const { return window_ != nullptr && !destroyed_ && !toolkit_destroyed_; }

    // --- DialogHandle --------------------------------------------------------------
    void set_item_text(int id, const std::string& text) override;
    std::string item_text(int id, std::size_t max_units) const override;
    void check_button(int id, bool checked) override;
    bool is_checked(int id) const override;
    void add_string(int id, const std::string& text) override;
    void reset_content(int id) override;
    void set_cur_sel(int id, int index) override;
    int cur_sel(int id) const override;
    void enable_item(int id, bool enabled) override;
    void set_focus(int id) override;
    void select_all_text(int id) override;
    void set_cue_banner(int id, const std::string& text) override;
    void set_note(int id, const std::string& text) override;
    void set_item_font(int id, double scale, int weight) override;
    void set_item_colour(int id, std::uint32_t rgb) override;
    bool create_tooltips(int max_width) override;
    bool add_tooltip(int id, const std::string& text) override;
    void set_user_data(void* data) override { user_data_ = data; }
    void* user_data() const override { return user_data_; }
    void end_dialog(std::intptr_t result) override;
    void destroy() override;
    void bring_to_front() override {
        if (alive()) gtk_window_present(GTK_WINDOW(window_));
    }

    // --- GtkDialogProbe ------------------------------------------------------------
    std::string title() const override { return layout_.title; }
    void send_key(const std::string& key) override;
    // The probe has no limit of its own, so it passes one of 1048576 UTF-16 units.
    std::string item_text(int id) const override { return item_text(id, 1u << 20); }
    bool item_text_all_selected(int id) const override;
    bool item_has_focus(int id) const override;
    bool item_enabled(int id) const override;
    int item_count(int id) const override;
    void click(int id) override;
    void close_box() override;
    Rect client_size() const override;

    // The single gate for WM_COMMAND. It stays silent while the program itself is changing a
    // control, and after the dialog has ended or been destroyed, so the procedure gets no
    // notifications for a dialog it has already closed.
    void command(int id, std::uint16_t code) {
        if (suppress_ > 0 || ended_ || destroyed_) return;
        proc_(*this, WM_COMMAND, command_wparam(id, code), 0);
    }
    int default_id() const;
    void notify_shown();

  private:
    // Null for an unknown id; callers treat that as a request to do nothing or return an empty
    // answer.
    Control* find(int id) {
        auto it = controls_.find(id);
        return it == controls_.end() ? nullptr : &it->second;
    }
    const Control* find(int id) const {
        auto it = controls_.find(id);
        return it == controls_.end() ? nullptr : &it->second;
    }
    void apply_label_attributes(Control& c);
    GtkWidget* make_control(Control& c, int w, int h);
    // Dialog units to pixels, rounded to nearest: the divisor's half is added before the integer
    // division. With an average width of 6, 50 units give (300 + 2) / 4 = 75 pixels.
    int px_x(int dlu) const { return (dlu * avg_width_ + 2) / 4; }
    // With a character height of 15, 14 units give (210 + 4) / 8 = 26 pixels.
    int px_y(int dlu) const { return (dlu * char_height_ + 4) / 8; }

    Backend& backend_;
    DialogLayout layout_;
    DialogProc proc_;
    bool modal_;
    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    // Keyed by item id. Items that share an id share one entry, which ends up pointing at the
    // widget of the last of them.
    std::map<int, Control> controls_;
    std::string family_ = "Sans";
    double font_px_ = 12.0;
    // This and the height are placeholders until build measures the real font; px_x and px_y are
    // meaningful only after that.
    int avg_width_ = 6;
    int char_height_ = 15;
    // A depth, not a flag, so that nested Suppress scopes work; command sends nothing while it is
    // above zero.
    int suppress_ = 0;
    // Set once by end_dialog or by the loss of the window. The result is fixed from then on.
    bool ended_ = false;
    // Set by destroy(), which merely hides the window, and also by the "destroy" handler, when the
    // widgets are really gone; toolkit_destroyed_ tells the two apart.
    bool destroyed_ = false;
    // The answer if the window disappears before end_dialog has set another.
    std::intptr_t result_ = -1;
    GMainLoop* loop_ = nullptr;
    void* user_data_ = nullptr;
    bool shown_once_ = false;
    bool toolkit_destroyed_ = false;  // gone with its owner
    GtkWidget* last_radio_ = nullptr;  // the radio group being laid out
    bool tooltips_ = false;
};

// Mutes command for the length of a scope. GTK emits "changed" and "toggled" from inside the
// setter calls, so without it a procedure that sets a control would be called back as if the user
// had done it. The destructor restores the count on every way out, early returns included.
struct Suppress {
    explicit Suppress(int& n) : n_(n) { ++n_; }
    ~Suppress() { --n_; }
    int& n_;
};

bool GtkHostDialog::build(WindowId owner) {
    const FontDesc system = backend_.message_font();
    family_ = system.family;
    // The templates ask for a 9-point face: the desktop's message font is that size.
    font_px_ = system.size_px * (layout_.point_size > 0 ? layout_.point_size / 9.0 : 1.0);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Our own reference keeps the window's memory valid even after the toolkit has destroyed the
    // widget, so window_ never dangles before the destructor releases it.
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), layout_.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    // Without a system menu the caption has no close box.
    gtk_window_set_deletable(GTK_WINDOW(window_), (layout_.style & WS_SYSMENU) != 0);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    // An owner with a native window gets the dialog stacked above it, centred on it and destroyed
    // along with it; without one the dialog is centred on the screen.
    if (void* parent = backend_.native_toplevel(owner)) {
        gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(parent));
        gtk_window_set_destroy_with_parent(GTK_WINDOW(window_), TRUE);
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    }
    if (modal_) gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    if (layout_.ex_style & WS_EX_TOOLWINDOW) gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);

    // Dialog units from the dialog font.
    const PangoFontPtr fd = pango_font(FontDesc{family_, font_px_, 400});
    // The 52 upper and lower case letters are the sample text for the average width. The layout
    // comes from the window's own Pango context, so it is measured with the settings that the
    // dialog will be drawn with.
    PangoLayout* pl = gtk_widget_create_pango_layout(window_, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    pango_layout_set_font_description(pl, fd.get());
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(pl, &tw, &th);
    g_object_unref(pl);
    // tw / 26 is twice the average letter width; adding 1 and halving rounds it. A sample 338
    // pixels wide gives 13, then 14 / 2 = 7 for a true average of 6.5. The lower bound of 1 keeps
    // all rectangles from collapsing to zero width.
    avg_width_ = std::max(1, (tw / 26 + 1) / 2);
    char_height_ = std::max(1, th);

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kCompactCss, -1, nullptr);
    // The size is written as a whole number of pixels. That also keeps a locale's decimal comma
    // out of the style sheet.
    std::string font_css = "* { font-family: \"" + family_ + "\"; font-size: " +
                           std::to_string(static_cast<int>(std::lround(font_px_))) + "px; }";
    GtkCssProvider* font = gtk_css_provider_new();
    gtk_css_provider_load_from_data(font, font_css.c_str(), -1, nullptr);

    fixed_ = gtk_fixed_new();
    // The fixed container gets the template's client area as its minimum, so the window, which
    // cannot be resized, takes its size from it.
    gtk_widget_set_size_request(fixed_, px_x(layout_.cx), px_y(layout_.cy));
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    GtkWidget* default_widget = nullptr;
    for (const DialogItemLayout& item : layout_.items) {
        // The reference must be the map element itself, not a local copy, because make_control
        // hands its address to the signal handlers.
        Control& c = controls_[item.id];
        c.item = item;
        c.owner = this;
        const int w = px_x(item.cx), h = px_y(item.cy);
        GtkWidget* outer = make_control(c, w, h);
        c.outer = outer;
        // The low four bits of a button's style hold its kind as one number, so they are compared
        // as a whole and not tested bit by bit.
        const int kind = static_cast<int>(item.style & 0xF);
        if (item.cls == DialogClass::Button && (kind == BS_DEFPUSHBUTTON || kind == BS_DEFCOMMANDLINK))
            default_widget = c.widget;
        gtk_fixed_put(GTK_FIXED(fixed_), outer, px_x(item.x), px_y(item.y));
    }
    // Style every widget of the dialog alike (compact controls, the dialog font).
    std::function<void(GtkWidget*)> style = [&](GtkWidget* w) {
        GtkStyleContext* sc = gtk_widget_get_style_context(w);
        gtk_style_context_add_provider(sc, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // One step below the compact rules, so that those would win wherever both set the same
        // property.
        gtk_style_context_add_provider(sc, GTK_STYLE_PROVIDER(font), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
        if (GTK_IS_CONTAINER(w)) {
            GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* k = kids; k; k = k->next) style(GTK_WIDGET(k->data));
            // Frees the list cells only; the widgets belong to their container.
            g_list_free(kids);
        }
    };
    // Runs after all items have been placed; a widget added later would keep the theme's font and
    // padding.
    style(window_);
    // The style contexts hold their own references by now.
    g_object_unref(css);
    g_object_unref(font);
    if (default_widget) {
        // GTK accepts a widget as the window's default only if it can be one, so this comes before
        // gtk_window_set_default.
        gtk_widget_set_can_default(default_widget, TRUE);
        gtk_window_set_default(GTK_WINDOW(window_), default_widget);
    }

    // The leading + turns each captureless lambda into a plain function pointer, which G_CALLBACK
    // can cast; the dialog travels as user data. Returning TRUE stops GTK from destroying the
    // window: the close box is just a cancel command, and the procedure decides whether the dialog
    // goes.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                         static_cast<GtkHostDialog*>(d)->command(IDCANCEL, BN_CLICKED);
                         return TRUE;
                     }),
                     this);
    // Connected on the window, this runs before GTK passes the key to the focused widget, so
    // Escape and Enter are taken even while a text field has the focus.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* e, gpointer d) -> gboolean {
                         auto* self = static_cast<GtkHostDialog*>(d);
                         // Leaves only the modifiers that count for shortcuts, so Caps Lock or Num
                         // Lock does not stop Escape and Enter from working, while Shift or Ctrl
                         // does.
                         const guint mods = e->state & gtk_accelerator_get_default_mod_mask();
                         if (e->keyval == GDK_KEY_Escape && mods == 0) {
                             self->command(IDCANCEL, BN_CLICKED);
                             return TRUE;
                         }
                         if ((e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter) && mods == 0) {
                             GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w));
                             // FALSE lets GTK go on and activate the focused button, so Enter on a
                             // focused Cancel button cancels and does not trigger the default one.
                             if (focus && GTK_IS_BUTTON(focus)) return FALSE;  // the button takes Enter
                             if (focus && GTK_IS_COMBO_BOX(focus)) return FALSE;
                             self->command(self->default_id(), BN_CLICKED);
                             return TRUE;
                         }
                         return FALSE;
                     }),
                     this);
    // An owner destroyed under a running dialog takes it along; the dialog call
    // then returns as for a dialog that could not be shown.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                         auto* self = static_cast<GtkHostDialog*>(d);
                         self->toolkit_destroyed_ = true;
                         self->destroyed_ = true;
                         // A result set by end_dialog before the window went away is kept; only a
                         // dialog still undecided gets -1.
                         if (!self->ended_) {
                             self->ended_ = true;
                             self->result_ = -1;
                         }
                         // Wakes run_modal, which would otherwise wait in its loop for a window
                         // that no longer exists.
                         if (self->loop_ && g_main_loop_is_running(self->loop_)) g_main_loop_quit(self->loop_);
                     }),
                     this);
    g_signal_connect(window_, "map", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                         // Deferred to an idle callback, so that the observer runs from the main
                         // loop once the window is up, not from inside the show call. For a modal
                         // dialog that means inside its nested loop, where the observer can end
                         // it.
                         g_idle_add(+[](gpointer p) -> gboolean {
                             static_cast<GtkHostDialog*>(p)->notify_shown();
                             return G_SOURCE_REMOVE;
                         },
                                    d);
                     }),
                     this);
    return true;
}

void GtkHostDialog::notify_shown() {
    // The window may be mapped more than once, or be gone by the time the idle callback runs; the
    // observer hears of each dialog at most once.
    if (shown_once_ || !alive()) return;
    shown_once_ = true;
    if (observer_slot()) observer_slot()(*this);
}

// The id that Enter sends: the first default button in template order, or IDOK if the template
// marks none.
int GtkHostDialog::default_id() const {
    for (const DialogItemLayout& item : layout_.items) {
        const int kind = static_cast<int>(item.style & 0xF);
        if (item.cls == DialogClass::Button && (kind == BS_DEFPUSHBUTTON || kind == BS_DEFCOMMANDLINK))
            return item.id;
    }
    return IDOK;
}

// Builds the widget for one item, connects its notifications and returns the widget to place in
// the container: the control, or the box or frame around it. Texts and initial states are set
// before the notifying handlers are connected, so building a dialog sends the procedure no
// commands.
GtkWidget* GtkHostDialog::make_control(Control& c, int w, int h) {
    const DialogItemLayout& item = c.item;
    switch (item.cls) {
        case DialogClass::Button: {
            const int kind = static_cast<int>(item.style & 0xF);
            if (kind == BS_GROUPBOX) {
                // A framed group at the item's rectangle; the controls inside are its siblings.
                c.widget = gtk_frame_new(item.text.c_str());
                gtk_widget_set_size_request(c.widget, w, h);
                return c.widget;
            }
            if (kind == BS_AUTORADIOBUTTON) {
                // WS_GROUP starts a new group; the following radio buttons join it.
                GSList* group = (item.style & WS_GROUP) || !last_radio_
                                    ? nullptr
                                    : gtk_radio_button_get_group(GTK_RADIO_BUTTON(last_radio_));
                c.widget = gtk_radio_button_new_with_mnemonic(group, mnemonic_text(item.text).c_str());
                last_radio_ = c.widget;
                g_signal_connect(c.widget, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer d) {
                                     auto* ctl = static_cast<Control*>(d);
                                     // Switching within a group toggles two buttons, the old one
                                     // off and the new one on. Only the one turned on is reported,
                                     // so one choice sends one command.
                                     if (gtk_toggle_button_get_active(b)) ctl->owner->command(ctl->item.id, BN_CLICKED);
                                 }),
                                 &c);
                gtk_widget_set_size_request(c.widget, w, h);
                return c.widget;
            }
            // A check box toggles itself, so the procedure hears of the click after the new state
            // is in place and can read it with is_checked.
            if (kind == BS_AUTOCHECKBOX) {
                c.widget = gtk_check_button_new_with_mnemonic(mnemonic_text(item.text).c_str());
                g_signal_connect(c.widget, "toggled", G_CALLBACK(+[](GtkToggleButton*, gpointer d) {
                                     auto* ctl = static_cast<Control*>(d);
                                     ctl->owner->command(ctl->item.id, BN_CLICKED);
                                 }),
                                 &c);
            } else {
                if (kind == BS_COMMANDLINK || kind == BS_DEFCOMMANDLINK) {
                    c.widget = gtk_button_new();
                    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
                    c.title = gtk_label_new_with_mnemonic(mnemonic_text(item.text).c_str());
                    // The title is a label inside the button, so its mnemonic has to be pointed at
                    // the button to press it.
                    gtk_label_set_mnemonic_widget(GTK_LABEL(c.title), c.widget);
                    gtk_label_set_xalign(GTK_LABEL(c.title), 0);
                    PangoAttrList* bold = pango_attr_list_new();
                    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_SEMIBOLD));
                    gtk_label_set_attributes(GTK_LABEL(c.title), bold);
                    pango_attr_list_unref(bold);
                    c.note = gtk_label_new("");
                    gtk_label_set_xalign(GTK_LABEL(c.note), 0);
                    gtk_label_set_line_wrap(GTK_LABEL(c.note), TRUE);
                    // Keeps the note from asking for the width of its whole text; the size request
                    // on the next line sets the width at which it wraps, 16 pixels less than the
                    // button and at least 1.
                    gtk_label_set_max_width_chars(GTK_LABEL(c.note), 1);
                    gtk_widget_set_size_request(c.note, std::max(1, w - 16), -1);
                    gtk_style_context_add_class(gtk_widget_get_style_context(c.note), "zelkor-note");
                    gtk_box_pack_start(GTK_BOX(box), c.title, FALSE, FALSE, 0);
                    gtk_box_pack_start(GTK_BOX(box), c.note, FALSE, FALSE, 0);
                    gtk_container_add(GTK_CONTAINER(c.widget), box);
                } else {
                    c.widget = gtk_button_new_with_mnemonic(mnemonic_text(item.text).c_str());
                }
                g_signal_connect(c.widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
                                     auto* ctl = static_cast<Control*>(d);
                                     ctl->owner->command(ctl->item.id, BN_CLICKED);
                                 }),
                                 &c);
            }
            gtk_widget_set_size_request(c.widget, w, h);
            return c.widget;
        }
        case DialogClass::Edit: {
            if (item.style & ES_MULTILINE) {
                // A multi-line edit: a wrapping text view in a scrolled frame.
                c.widget = gtk_text_view_new();
                gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(c.widget), GTK_WRAP_WORD_CHAR);
                gtk_text_view_set_editable(GTK_TEXT_VIEW(c.widget), !(item.style & ES_READONLY));
                gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(c.widget), !(item.style & ES_READONLY));
                gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(c.widget)), item.text.c_str(), -1);
                return framed_scroll(c.widget, w, h);
            }
            c.widget = gtk_entry_new();
            // An entry otherwise asks for a default width of its own, which could exceed a narrow
            // template field.
            gtk_entry_set_width_chars(GTK_ENTRY(c.widget), 1);
            gtk_entry_set_text(GTK_ENTRY(c.widget), item.text.c_str());
            gtk_entry_set_activates_default(GTK_ENTRY(c.widget), TRUE);
            // Checks every insertion, typed or pasted, and refuses it as a whole if one character
            // is not a digit: pasting "12a" inserts nothing and sounds the bell. Stopping the
            // emission keeps GTK's own handler, which does the inserting, from running. Text set
            // by set_item_text passes through here too; the template's text above does not.
            if (item.style & ES_NUMBER) {
                g_signal_connect(c.widget, "insert-text",
                                 G_CALLBACK(+[](GtkEditable* e, const gchar* text, gint len, gint*, gpointer) {
                                     // GTK may pass -1 for text that ends in a zero byte.
                                     const std::size_t n = len < 0 ? std::strlen(text) : static_cast<std::size_t>(len);
                                     for (std::size_t i = 0; i < n; ++i) {
                                         if (text[i] < '0' || text[i] > '9') {
                                             g_signal_stop_emission_by_name(e, "insert-text");
                                             gtk_widget_error_bell(GTK_WIDGET(e));
                                             return;
                                         }
                                     }
                                 }),
                                 nullptr);
            }
            // Connected after the initial text has been set, so that text does not count as a
            // change.
            g_signal_connect(c.widget, "changed", G_CALLBACK(+[](GtkEditable*, gpointer d) {
                                 auto* ctl = static_cast<Control*>(d);
                                 ctl->owner->command(ctl->item.id, EN_CHANGE);
                             }),
                             &c);
            gtk_widget_set_size_request(c.widget, w, h);
            return c.widget;
        }
        case DialogClass::ListBox: {
            c.store = gtk_list_store_new(1, G_TYPE_STRING);
            c.widget = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c.store));
            // The view took its own reference when it was created; dropping ours leaves the view
            // as the sole owner.
            g_object_unref(c.store);
            gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(c.widget), FALSE);
            GtkCellRenderer* r = gtk_cell_renderer_text_new();
            // Long entries are cut with an ellipsis, so the column fits the box, which has no
            // horizontal scrolling.
            g_object_set(r, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
            gtk_tree_view_append_column(GTK_TREE_VIEW(c.widget),
                                        gtk_tree_view_column_new_with_attributes("", r, "text", 0, nullptr));
            g_signal_connect(c.widget, "row-activated",
                             G_CALLBACK(+[](GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer d) {
                                 auto* ctl = static_cast<Control*>(d);
                                 ctl->owner->command(ctl->item.id, LBN_DBLCLK);
                             }),
                             &c);
            return framed_scroll(c.widget, w, h);
        }
        case DialogClass::ComboBox: {
            c.widget = gtk_combo_box_text_new();
            g_signal_connect(c.widget, "changed", G_CALLBACK(+[](GtkComboBox*, gpointer d) {
                                 auto* ctl = static_cast<Control*>(d);
                                 ctl->owner->command(ctl->item.id, CBN_SELCHANGE);
                             }),
                             &c);
            // The template's height is that of the open list; the closed box keeps its own.
            gtk_widget_set_size_request(c.widget, w, -1);
            return c.widget;
        }
        case DialogClass::Static:
        default: {
            // Static controls and item classes without a case of their own both end up as a label.
            const bool prefix = !(item.style & SS_NOPREFIX);
            c.widget = gtk_label_new(label_plain(item.text, prefix).c_str());
            GtkLabel* label = GTK_LABEL(c.widget);
            // The two lowest style bits hold the alignment. xalign places the text block within
            // the label and justify aligns the lines within the block, so centred and
            // right-aligned texts of several lines need both.
            const std::uint32_t align = item.style & 0x3;
            gtk_label_set_xalign(label, align == SS_RIGHT ? 1.0f : align == SS_CENTER ? 0.5f : 0.0f);
            gtk_label_set_yalign(label, 0.0f);
            if (align == SS_CENTER) gtk_label_set_justify(label, GTK_JUSTIFY_CENTER);
            if (align == SS_RIGHT) gtk_label_set_justify(label, GTK_JUSTIFY_RIGHT);
            if (item.style & SS_PATHELLIPSIS) {
                // Cutting in the middle keeps both the start of a path and its file name visible.
                // It needs a single line, so such a label does not wrap.
                gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_MIDDLE);
                gtk_label_set_single_line_mode(label, TRUE);
            } else {
                gtk_label_set_line_wrap(label, TRUE);
            }
            // Stops the label from requesting the width of its text; the size request then gives
            // it the template's width.
            gtk_label_set_max_width_chars(label, 1);
            if (item.style & SS_SUNKEN) {
                GtkWidget* frame = gtk_frame_new(nullptr);
                gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
                // Inside a sunken frame the text is centred vertically instead of starting at the
                // top.
                gtk_label_set_yalign(label, 0.5f);
                gtk_container_add(GTK_CONTAINER(frame), c.widget);
                gtk_widget_set_size_request(frame, w, h);
                return frame;
            }
            gtk_widget_set_size_request(c.widget, w, h);
            return c.widget;
        }
    }
}

std::intptr_t GtkHostDialog::run_modal(LPARAM param) {
    // WM_INITDIALOG comes before the window is shown, so the procedure can fill and arrange
    // controls unseen. A true return asks for the default focus; false leaves the focus where the
    // procedure put it.
    const bool system_focus = proc_(*this, WM_INITDIALOG, 0, param);
    // The procedure may end the dialog during initialisation; then it is never shown and its
    // result is returned at once.
    if (ended_) return result_;
    // The first item in template order that is a tab stop and not disabled gets the focus.
    if (system_focus) {
        for (const DialogItemLayout& item : layout_.items) {
            const Control* c = find(item.id);
            if ((item.style & WS_TABSTOP) && c && gtk_widget_get_sensitive(c->widget)) {
                gtk_widget_grab_focus(c->widget);
                break;
            }
        }
    }
    gtk_widget_show_all(window_);
    loop_ = g_main_loop_new(nullptr, FALSE);
    // end_dialog can only stop a loop that is running. If the dialog ended while it was being
    // shown, entering the loop now would leave nothing to quit it.
    if (!ended_) g_main_loop_run(loop_);
    // Hidden here so that it disappears as soon as the call is decided; the widgets go with the
    // object's destructor.
    if (!toolkit_destroyed_) gtk_widget_hide(window_);
    return result_;
}

// Like run_modal without the nested loop: it returns once the window is shown, and the
// application's main loop serves the dialog from then on.
void GtkHostDialog::start_modeless(LPARAM param) {
    const bool system_focus = proc_(*this, WM_INITDIALOG, 0, param);
    // A procedure that destroyed the dialog during initialisation must not see it appear after
    // all.
    if (destroyed_) return;
    if (system_focus) {
        for (const DialogItemLayout& item : layout_.items) {
            const Control* c = find(item.id);
            if ((item.style & WS_TABSTOP) && c) {
                gtk_widget_grab_focus(c->widget);
                break;
            }
        }
    }
    gtk_widget_show_all(window_);
}

// Picks the setter by widget type and sends no change notification, because of the Suppress scope.
void GtkHostDialog::set_item_text(int id, const std::string& text) {
    Control* c = find(id);
    if (!c) return;
    Suppress s(suppress_);
    if (GTK_IS_ENTRY(c->widget)) {
        gtk_entry_set_text(GTK_ENTRY(c->widget), text.c_str());
    } else if (GTK_IS_TEXT_VIEW(c->widget)) {
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(c->widget)), text.c_str(), -1);
    } else if (GTK_IS_LABEL(c->widget)) {
        gtk_label_set_text(GTK_LABEL(c->widget), label_plain(text, !(c->item.style & SS_NOPREFIX)).c_str());
        apply_label_attributes(*c);
    } else if (c->title) {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(c->title), mnemonic_text(text).c_str());
    } else if (GTK_IS_BUTTON(c->widget)) {
        gtk_button_set_label(GTK_BUTTON(c->widget), mnemonic_text(text).c_str());
        gtk_button_set_use_underline(GTK_BUTTON(c->widget), TRUE);
    }
    // The template form, with its ampersands, is kept; item_text returns it for controls whose
    // text is not read back from the widget.
    c->item.text = text;
}

// Entries, text views, labels and combo boxes are read from the widget, so user input is included;
// a combo box without a selection gives an empty string. A label returns its shown text, without
// mnemonic markers. The others return the stored text, markers included. The length limit counts
// UTF-16 units, not bytes.
std::string GtkHostDialog::item_text(int id, std::size_t max_units) const {
    const Control* c = find(id);
    if (!c) return {};
    std::string text;
    if (GTK_IS_ENTRY(c->widget)) {
        text = gtk_entry_get_text(GTK_ENTRY(c->widget));
    } else if (GTK_IS_TEXT_VIEW(c->widget)) {
        GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(c->widget));
        GtkTextIter from, to;
        gtk_text_buffer_get_bounds(b, &from, &to);
        gchar* t = gtk_text_buffer_get_text(b, &from, &to, FALSE);
        text = t ? t : "";
        g_free(t);
    } else if (GTK_IS_LABEL(c->widget)) {
        text = gtk_label_get_text(GTK_LABEL(c->widget));
    } else if (GTK_IS_COMBO_BOX_TEXT(c->widget)) {
        gchar* t = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(c->widget));
        if (t) text = t;
        g_free(t);
    } else {
        text = c->item.text;
    }
    return limit_utf16_units(text, max_units);
}

// The width is ignored. Calling this is still needed, since add_tooltip refuses until it has
// succeeded.
bool GtkHostDialog::create_tooltips(int) {
    // The toolkit's own tooltips wrap long texts; every control can carry one.
    tooltips_ = alive();
    return tooltips_;
}

bool GtkHostDialog::add_tooltip(int id, const std::string& text) {
    Control* c = find(id);
    if (!tooltips_ || !c || !c->widget) return false;
    gtk_widget_set_tooltip_text(c->widget, text.c_str());
    return true;
}

// Works on check boxes and radio buttons alike; turning a radio button on turns off the others in
// its group, and none of them sends a command.
void GtkHostDialog::check_button(int id, bool checked) {
    Control* c = find(id);
    if (!c || !GTK_IS_TOGGLE_BUTTON(c->widget)) return;
    Suppress s(suppress_);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->widget), checked);
}

bool GtkHostDialog::is_checked(int id) const {
    const Control* c = find(id);
    return c && GTK_IS_TOGGLE_BUTTON(c->widget) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->widget));
}

// Appends to a combo box or a list box, so an entry's index is the order in which it was added,
// counted from 0.
void GtkHostDialog::add_string(int id, const std::string& text) {
    Control* c = find(id);
    if (!c) return;
    Suppress s(suppress_);
    if (GTK_IS_COMBO_BOX_TEXT(c->widget)) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c->widget), text.c_str());
    } else if (c->store) {
        GtkTreeIter it;
        gtk_list_store_append(c->store, &it);
        gtk_list_store_set(c->store, &it, 0, text.c_str(), -1);
    }
    ++c->entries;
}

void GtkHostDialog::reset_content(int id) {
    Control* c = find(id);
    if (!c) return;
    Suppress s(suppress_);
    if (GTK_IS_COMBO_BOX_TEXT(c->widget)) gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(c->widget));
    if (c->store) gtk_list_store_clear(c->store);
    c->entries = 0;
}

void GtkHostDialog::set_cur_sel(int id, int index) {
    Control* c = find(id);
    if (!c) return;
    Suppress s(suppress_);
    // An index outside the entries clears the selection: with 3 entries, 3 and -5 both become -1,
    // which GTK also reads as "nothing active".
    if (index < 0 || index >= c->entries) index = -1;
    if (GTK_IS_COMBO_BOX(c->widget)) {
        gtk_combo_box_set_active(GTK_COMBO_BOX(c->widget), index);
    } else if (c->store) {
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(c->widget));
        if (index < 0) {
            gtk_tree_selection_unselect_all(sel);
        } else {
            // The list of indices ends with -1; a flat list has just one level.
            GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
            gtk_tree_selection_select_path(sel, path);
            gtk_tree_path_free(path);
        }
    }
}

// The selected index counted from 0, or -1 for no selection, an unknown id or a control without a
// list.
int GtkHostDialog::cur_sel(int id) const {
    const Control* c = find(id);
    if (!c) return -1;
    if (GTK_IS_COMBO_BOX(c->widget)) return gtk_combo_box_get_active(GTK_COMBO_BOX(c->widget));
    if (c->store) {
        GtkTreeModel* model = nullptr;
        GtkTreeIter it;
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(c->widget));
        if (!gtk_tree_selection_get_selected(sel, &model, &it)) return -1;
        GtkTreePath* path = gtk_tree_model_get_path(model, &it);
        // In a flat list the first path element is the row number. The array belongs to the path,
        // so it is read before the path is freed.
        const int index = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
        return index;
    }
    return -1;
}

void GtkHostDialog::enable_item(int id, bool enabled) {
    // Applied to the outer widget, so that a scrolling box or frame is greyed together with the
    // control inside it.
    if (Control* c = find(id)) gtk_widget_set_sensitive(c->outer, enabled);
}

void GtkHostDialog::set_focus(int id) {
    if (Control* c = find(id)) gtk_widget_grab_focus(c->widget);
}

void GtkHostDialog::select_all_text(int id) {
    Control* c = find(id);
    // An end of -1 means the end of the text.
    if (c && GTK_IS_EDITABLE(c->widget)) gtk_editable_select_region(GTK_EDITABLE(c->widget), 0, -1);
}

void GtkHostDialog::set_cue_banner(int id, const std::string& text) {
    Control* c = find(id);
    if (c && GTK_IS_ENTRY(c->widget)) gtk_entry_set_placeholder_text(GTK_ENTRY(c->widget), text.c_str());
}

void GtkHostDialog::set_note(int id, const std::string& text) {
    Control* c = find(id);
    if (c && c->note) gtk_label_set_text(GTK_LABEL(c->note), text.c_str());
}

// Rebuilds the label's attribute list from the Control's stored font and colour. Values left at
// their defaults add no attribute, so the style sheet's font and colour show through. Controls
// that are not labels are left alone.
void GtkHostDialog::apply_label_attributes(Control& c) {
    if (!GTK_IS_LABEL(c.widget)) return;
    PangoAttrList* attrs = pango_attr_list_new();
    if (c.font_weight > 0) pango_attr_list_insert(attrs, pango_attr_weight_new(static_cast<PangoWeight>(c.font_weight)));
    if (c.font_scale != 1.0)
        pango_attr_list_insert(attrs, pango_attr_size_new_absolute(static_cast<int>(font_px_ * c.font_scale * PANGO_SCALE)));
    if (c.coloured) {
        // Spreads an 8-bit channel over Pango's 16 bits; multiplying by 257 maps 255 to exactly
        // 65535. The colour is read as 0xRRGGBB, so 0xFF8000 gives red 65535, green 32896 and blue
        // 0.
        const auto ch = [&](int shift) { return static_cast<guint16>(((c.colour >> shift) & 0xFF) * 257); };
        pango_attr_list_insert(attrs, pango_attr_foreground_new(ch(16), ch(8), ch(0)));
    }
    gtk_label_set_attributes(GTK_LABEL(c.widget), attrs);
    pango_attr_list_unref(attrs);
}

void GtkHostDialog::set_item_font(int id, double scale, int weight) {
    Control* c = find(id);
    if (!c) return;
    c->font_scale = scale;
    c->font_weight = weight;
    apply_label_attributes(*c);
}

void GtkHostDialog::set_item_colour(int id, std::uint32_t rgb) {
    Control* c = find(id);
    if (!c) return;
    c->coloured = true;
    c->colour = rgb;
    apply_label_attributes(*c);
}

// The first call decides; later ones change nothing. The loop is only told to quit, so control
// returns to the procedure first and run_modal goes on once the current callback is finished.
void GtkHostDialog::end_dialog(std::intptr_t result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    if (loop_ && g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

void GtkHostDialog::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // Only hides the window. The procedure that asked for this may still be running on this
    // object, so the widgets and the object stay until their owner lets them go.
    if (window_) gtk_widget_hide(window_);
}

// Feeds a synthetic press and release through GTK's normal event handling, so the same handlers
// run as for a real key. The key is "Escape", "Return", "Tab" or a text, of which the first
// character is used.
void GtkHostDialog::send_key(const std::string& key) {
    if (!alive()) return;
    guint keyval = 0;
    if (key == "Escape") keyval = GDK_KEY_Escape;
    else if (key == "Return") keyval = GDK_KEY_Return;
    else if (key == "Tab") keyval = GDK_KEY_Tab;
    else {
        std::size_t i = 0;
        const std::int32_t cp = decode_utf8(key, i);
        if (cp < 0) return;
        keyval = gdk_unicode_to_keyval(static_cast<guint32>(cp));
    }
    GdkWindow* gw = gtk_widget_get_window(window_);
    // Before the window is realized there is no GdkWindow to address the events to.
    if (!gw) return;
    GdkDisplay* display = gdk_window_get_display(gw);
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    guint16 keycode = 0;
    guint8 group = 0;
    // Looks up a physical key that produces the symbol, since some GTK handling goes by key code
    // and not by symbol. The first match is taken; without one the code stays 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0) {
        keycode = static_cast<guint16>(keys[0].keycode);
        group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        // Checked before each event, because the key press may already have closed the dialog.
        if (!alive()) return;
        GdkEvent* ev = gdk_event_new(type);
        // gdk_event_free releases the event's window, so the event needs a reference of its own.
        ev->key.window = GDK_WINDOW(g_object_ref(gw));
        ev->key.send_event = TRUE;
        ev->key.time = GDK_CURRENT_TIME;
        ev->key.keyval = keyval;
        ev->key.hardware_keycode = keycode;
        ev->key.group = group;
        if (keyboard) gdk_event_set_device(ev, keyboard);
        gtk_main_do_event(ev);
        gdk_event_free(ev);
    }
}

bool GtkHostDialog::item_text_all_selected(int id) const {
    const Control* c = find(id);
    if (!c || !GTK_IS_EDITABLE(c->widget)) return false;
    gint start = 0, end = 0;
    const bool any = gtk_editable_get_selection_bounds(GTK_EDITABLE(c->widget), &start, &end);
    // Selection bounds count characters, so the length is taken in characters, not bytes. An empty
    // field has nothing to select and counts as fully selected.
    const gint length = static_cast<gint>(g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(c->widget)), -1));
    return any ? (std::min(start, end) == 0 && std::max(start, end) == length) : length == 0;
}

bool GtkHostDialog::item_has_focus(int id) const {
    const Control* c = find(id);
    return c && alive() && gtk_window_get_focus(GTK_WINDOW(window_)) == c->widget;
}

bool GtkHostDialog::item_enabled(int id) const {
    const Control* c = find(id);
    // Asks for the effective state, which includes the parents, because enable_item may have
    // disabled the box around the control.
    return c && gtk_widget_is_sensitive(c->widget);
}

int GtkHostDialog::item_count(int id) const {
    const Control* c = find(id);
    return c ? c->entries : 0;
}

void GtkHostDialog::click(int id) {
    Control* c = find(id);
    // Goes through the button's own "clicked" signal, so check boxes and radio buttons change
    // state as well; a disabled button ignores it, as it would a mouse click.
    if (c && GTK_IS_BUTTON(c->widget) && gtk_widget_is_sensitive(c->widget)) gtk_button_clicked(GTK_BUTTON(c->widget));
}

void GtkHostDialog::close_box() {
    if (!alive()) return;
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (!gw) return;
    // Sends the event that a window manager's close request produces, so it takes the
    // "delete-event" path and ends up as IDCANCEL.
    GdkEvent* ev = gdk_event_new(GDK_DELETE);
    ev->any.window = GDK_WINDOW(g_object_ref(gw));
    ev->any.send_event = TRUE;
    gtk_main_do_event(ev);
    gdk_event_free(ev);
}

// The size of the content area without the caption; the position is always reported as 0, 0.
Rect GtkHostDialog::client_size() const {
    GtkAllocation a{};
    if (fixed_) gtk_widget_get_allocation(fixed_, &a);
    return Rect{0, 0, a.width, a.height};
}

// Modal dialogs live on the stack of dialog_box and are gone when it returns. Modeless ones are
// owned by this host's list, and callers receive plain pointers to them.
class GtkDialogHost : public DialogHost {
  public:
    explicit GtkDialogHost(Backend& backend) : backend_(backend) {}
    std::intptr_t dialog_box(WindowId owner, const std::vector<std::uint16_t>& words, DialogProc proc,
                             LPARAM param) override {
        DialogLayout layout;
        // A template that cannot be parsed gives -1, the same value as for a dialog whose window
        // was lost.
        if (!parse_dialog_template(words, layout, nullptr)) return -1;
        GtkHostDialog d(backend_, std::move(layout), std::move(proc), true);
        if (!d.build(owner)) return -1;
        return d.run_modal(param);
    }
    DialogHandle* create_dialog(WindowId owner, const std::vector<std::uint16_t>& words, DialogProc proc,
                                LPARAM param) override {
        // Dialogs destroyed earlier are freed here, never inside their own callbacks.
        modeless_.remove_if([](const std::unique_ptr<GtkHostDialog>& d) { return !d->alive(); });
        DialogLayout layout;
        if (!parse_dialog_template(words, layout, nullptr)) return nullptr;
        auto d = std::make_unique<GtkHostDialog>(backend_, std::move(layout), std::move(proc), false);
        if (!d->build(owner)) return nullptr;
        GtkHostDialog* raw = d.get();
        // Listed before WM_INITDIALOG is sent, so that is_dialog already recognises the handle if
        // the procedure asks during initialisation.
        modeless_.push_back(std::move(d));
        raw->start_modeless(param);
        // If the procedure destroyed the dialog during initialisation, the caller gets null; the
        // object itself stays in the list until a later create_dialog clears it out.
        return raw->alive() ? raw : nullptr;
    }
    // The argument is only compared with the listed pointers and never dereferenced, so a handle
    // to a dialog freed earlier may be passed. Modal dialogs are not in the list and give false.
    bool is_dialog(const DialogHandle* dialog) const override {
        for (const auto& d : modeless_)
            if (d.get() == dialog) return d->alive();
        return false;
    }

  private:
    Backend& backend_;
    std::list<std::unique_ptr<GtkHostDialog>> modeless_;
};

// Used for backends without template dialogs here: every request fails at once, with the same
// values as a dialog that could not be created.
class NoDialogHost : public DialogHost {
  public:
    std::intptr_t dialog_box(WindowId, const std::vector<std::uint16_t>&, DialogProc, LPARAM) override { return -1; }
    DialogHandle* create_dialog(WindowId, const std::vector<std::uint16_t>&, DialogProc, LPARAM) override {
        return nullptr;
    }
    bool is_dialog(const DialogHandle*) const override { return false; }
};

}  // namespace

// Replaces the previous observer; passing an empty function turns observing off.
void set_gtk_dialog_observer(std::function<void(GtkDialogProbe&)> observer) { observer_slot() = std::move(observer); }

std::unique_ptr<DialogHost> make_gtk_dialog_host(Backend& backend) { return std::make_unique<GtkDialogHost>(backend); }

// Chooses by the backend's name. The result is never null, so callers can use the host without a
// check and see failure from the individual calls.
std::unique_ptr<DialogHost> make_dialog_host(Backend& backend) {
    if (backend.name() == "gtk") return make_gtk_dialog_host(backend);
    return std::make_unique<NoDialogHost>();
}

}  // namespace zelkor::gui
