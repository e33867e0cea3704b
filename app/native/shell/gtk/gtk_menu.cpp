// The menu bar of the GTK shell: GtkMenuBar in the main window, items by handle, an
// accelerator group on that window, and the Open Recent submenu whose items are replaced.

#include "shell/gtk/gtk_shell.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace veradin {

namespace {

// "CmdOrCtrl+Shift+S" in GTK's notation: "<Primary><Shift>s".
std::string gtkAccelerator(std::string_view accelerator) {
    std::string result;
    std::size_t start = 0;
    // Each pass takes the part up to the next plus sign, and the last part is the key. In
    // "CmdOrCtrl+Shift+S" the parts start at 0, 10 and 16. Empty text gives an empty result, which
    // addMenuItem treats as no accelerator.
    for (;;) {
        std::size_t plus = accelerator.find('+', start);
        std::string_view part = accelerator.substr(
            start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        if (plus == std::string_view::npos) {
            std::string key(part);
            // Only single characters are lowered; key names such as "F5" or "Delete" must keep
            // their case for GDK to know them.
            if (key.size() == 1) {
                key[0] = static_cast<char>(g_ascii_tolower(key[0]));
            }
            return result + key;
        }
        if (part == "CmdOrCtrl" || part == "CommandOrControl") {
            result += "<Primary>";
        } else {
            // Other modifiers keep their name, so "Alt" becomes "<Alt>"; a wrong one is not
            // noticed here but left to GTK's parser.
            result += fmt::format("<{}>", part);
        }
        start = plus + 1;
    }
}

// A label shown as written: underscores are not mnemonics.
GtkWidget* labelledItem(MenuItemKind kind, const std::string& label) {
    if (kind == MenuItemKind::check) {
        return gtk_check_menu_item_new_with_label(label.c_str());
    }
    return gtk_menu_item_new_with_label(label.c_str());
}

// The submenus of the bar open with Alt and their first letter.
GtkWidget* barItem(const std::string& label) {
    // The leading underscore marks the first letter as the mnemonic. Underscores of the label
    // itself are doubled so that they are shown: "My_File" becomes "_My__File".
    std::string mnemonic = "_";
    for (char c : label) {
        mnemonic += c;
        if (c == '_') {
            mnemonic += '_';
        }
    }
    return gtk_menu_item_new_with_mnemonic(mnemonic.c_str());
}

const char* standardLabel(StandardEditItem item) {
    switch (item) {
    case StandardEditItem::cut:
        return "Cut";
    case StandardEditItem::copy:
        return "Copy";
    case StandardEditItem::paste:
        return "Paste";
    case StandardEditItem::selectAll:
        return "Select All";
    }
    return "";
}

const char* standardAccelerator(StandardEditItem item) {
    switch (item) {
    case StandardEditItem::cut:
        return "<Primary>x";
    case StandardEditItem::copy:
        return "<Primary>c";
    case StandardEditItem::paste:
        return "<Primary>v";
    case StandardEditItem::selectAll:
        return "<Primary>a";
    }
    return "";
}

const char* editingCommand(StandardEditItem item) {
    switch (item) {
    case StandardEditItem::cut:
        return WEBKIT_EDITING_COMMAND_CUT;
    case StandardEditItem::copy:
        return WEBKIT_EDITING_COMMAND_COPY;
    case StandardEditItem::paste:
        return WEBKIT_EDITING_COMMAND_PASTE;
    case StandardEditItem::selectAll:
        return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    }
    return "";
}

} // namespace

// Callbacks and their data for the items' "activate" signal. Each connection owns one heap object,
// which GLib frees through the matching free function once the handler is disconnected or its item
// is destroyed.
struct GtkMenuSignals {
    struct Choice {
        // The shell is only borrowed and must outlive the item; the id is a copy, so the caller's
        // entry may go away.
        GtkShell* shell;
        std::string id;
    };
    struct Edit {
        GtkShell* shell;
        StandardEditItem command;
    };
    static void freeChoice(gpointer data, GClosure*) { delete static_cast<Choice*>(data); }
    static void freeEdit(gpointer data, GClosure*) { delete static_cast<Edit*>(data); }

    static void chosen(GtkMenuItem*, gpointer data) {
        auto* choice = static_cast<Choice*>(data);
        choice->shell->dispatchMenuChoice(choice->id);
    }
    static void edit(GtkMenuItem*, gpointer data) {
        auto* edit = static_cast<Edit*>(data);
        edit->shell->runEditingCommand(edit->command);
    }
    // The returned handler id is what setMenuItemChecked needs to silence the item;
    // replaceRecentMenu has no use for it.
    static gulong connectChoice(GtkShell* shell, GtkWidget* item, const std::string& id) {
        return g_signal_connect_data(item, "activate", G_CALLBACK(chosen), new Choice{shell, id},
                                     freeChoice, GConnectFlags{});
    }
};

// Handles count from 1, so handle 1 is menu_[0], and 0 or a number past the end gives null. Don't
// keep the pointer across addMenuItem, which appends to menu_ and may move the slots.
GtkShell::MenuSlot* GtkShell::menuSlot(MenuHandle handle) {
    const auto index = static_cast<std::size_t>(handle);
    if (index == 0 || index > menu_.size()) {
        return nullptr;
    }
    return &menu_[index - 1];
}

Result<MenuHandle, std::string> GtkShell::addMenuItem(MenuHandle parent, const MenuItem& item) {
    // The bar and its accelerator group come into being with the first call, even one that is then
    // refused. The bar is a widget with a floating reference, hence sinkRef; the group has an
    // ordinary one.
    if (menuBar_ == nullptr) {
        menuBar_ = sinkRef(gtk_menu_bar_new());
        accelGroup_ = adoptRef(gtk_accel_group_new());
    }
    GtkWidget* shell = nullptr;
    if (parent == kMenuBar) {
        if (item.kind != MenuItemKind::submenu) {
            return std::string("the menu bar holds submenus only");
        }
        shell = menuBar_.get();
    } else {
        MenuSlot* slot = menuSlot(parent);
        // An Open Recent submenu is refused as a parent too, because its kind differs: its items
        // come from replaceRecentMenu alone.
        if (slot == nullptr || slot->kind != MenuItemKind::submenu) {
            return std::string("a menu item can only be added to the bar or a submenu");
        }
        shell = slot->submenu.get();
    }
    if (item.kind == MenuItemKind::recentFiles && recentMenu_) {
        return std::string("the menu bar has an Open Recent submenu already");
    }

    MenuSlot slot;
    slot.kind = item.kind;
    // A first guess for every kind: separators and submenus clear it below, and the standard edit
    // items put their fixed one in its place.
    std::string accelerator = gtkAccelerator(item.accelerator);
    switch (item.kind) {
    case MenuItemKind::separator:
        slot.item = sinkRef(gtk_separator_menu_item_new());
        accelerator.clear();
        break;
    case MenuItemKind::submenu:
    case MenuItemKind::recentFiles:
        // Only a submenu directly on the bar gets a mnemonic; deeper ones show their label as
        // written.
        slot.item = sinkRef(parent == kMenuBar ? barItem(item.label)
                                               : gtk_menu_item_new_with_label(item.label.c_str()));
        slot.submenu = sinkRef(gtk_menu_new());
        gtk_menu_set_accel_group(GTK_MENU(slot.submenu.get()), accelGroup_.get());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(slot.item.get()), slot.submenu.get());
        accelerator.clear();
        break;
    case MenuItemKind::standardEdit:
        slot.item = sinkRef(gtk_menu_item_new_with_label(standardLabel(item.standard)));
        accelerator = standardAccelerator(item.standard);
        slot.activateHandler =
            g_signal_connect_data(slot.item.get(), "activate", G_CALLBACK(GtkMenuSignals::edit),
                                  new GtkMenuSignals::Edit{this, item.standard},
                                  GtkMenuSignals::freeEdit, GConnectFlags{});
        break;
    case MenuItemKind::action:
    case MenuItemKind::check:
        slot.item = sinkRef(labelledItem(item.kind, item.label));
        if (item.kind == MenuItemKind::check) {
            // Set before the handler is connected, so an item that starts out checked does not
            // report a choice.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(slot.item.get()), item.checked);
        }
        slot.activateHandler = GtkMenuSignals::connectChoice(this, slot.item.get(), item.id);
        break;
    }
    if (!accelerator.empty()) {
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
        // GTK leaves the key at 0 when it cannot parse the text, as for "Shift+", which names no
        // key. The item is not yet in any menu, so returning here just drops the slot and its
        // widgets.
        if (key == 0) {
            return fmt::format("the accelerator {} is not understood", item.accelerator);
        }
        gtk_widget_add_accelerator(slot.item.get(), "activate", accelGroup_.get(), key, modifiers,
                                   GTK_ACCEL_VISIBLE);
    }
    gtk_widget_set_sensitive(slot.item.get(), item.enabled);
    // The parent menu takes a reference of its own beside the slot's.
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), slot.item.get());
    gtk_widget_show(slot.item.get());
    if (slot.submenu) {
        gtk_widget_show(slot.submenu.get());
    }
    menu_.push_back(std::move(slot));
    // The size after appending is the new handle, matching the count from 1 in menuSlot.
    auto handle = static_cast<MenuHandle>(menu_.size());
    if (item.kind == MenuItemKind::recentFiles) {
        recentMenu_ = handle;
    }
    return handle;
}

Result<std::monostate, std::string> GtkShell::setMenuItemChecked(MenuHandle item, bool checked) {
    MenuSlot* slot = menuSlot(item);
    if (slot == nullptr || slot->kind != MenuItemKind::check) {
        return std::string("only a check item has a check mark");
    }
    // Setting the mark activates the item; that must not look like the user's choice.
    g_signal_handler_block(slot->item.get(), slot->activateHandler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(slot->item.get()), checked);
    // GLib counts blocks, so each one needs its unblock or the item would stay deaf to the user.
    g_signal_handler_unblock(slot->item.get(), slot->activateHandler);
    return std::monostate{};
}

Result<std::monostate, std::string> GtkShell::setMenuItemEnabled(MenuHandle item, bool enabled) {
    MenuSlot* slot = menuSlot(item);
    if (slot == nullptr) {
        return std::string("there is no such menu item");
    }
    gtk_widget_set_sensitive(slot->item.get(), enabled);
    return std::monostate{};
}

Result<std::monostate, std::string>
GtkShell::replaceRecentMenu(const std::vector<MenuEntry>& entries) {
    MenuSlot* slot = recentMenu_ ? menuSlot(*recentMenu_) : nullptr;
    if (slot == nullptr) {
        return std::string("the menu bar has no Open Recent submenu");
    }
    GtkContainer* menu = GTK_CONTAINER(slot->submenu.get());
    // The list is a copy of the menu's children, so destroying them does not disturb the walk.
    // Only the list itself is left to free.
    GList* old = gtk_container_get_children(menu);
    for (GList* link = old; link != nullptr; link = link->next) {
        gtk_widget_destroy(GTK_WIDGET(link->data));
    }
    g_list_free(old);
    for (const auto& entry : entries) {
        // The menu takes over the floating reference. These items get no slot in menu_ and so no
        // handle; a changed label or enabled state needs a new list.
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        GtkMenuSignals::connectChoice(this, item, entry.id);
        gtk_widget_set_sensitive(item, entry.enabled);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        gtk_widget_show(item);
    }
    return std::monostate{};
}

void GtkShell::attachMenuBar(GtkWidget* window, GtkWidget* view) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Without an earlier addMenuItem there is no bar, and the view fills the window alone. The
    // accelerators work only in a window that has the group added.
    if (menuBar_ != nullptr) {
        gtk_box_pack_start(GTK_BOX(box), menuBar_.get(), FALSE, FALSE, 0);
        gtk_window_add_accel_group(GTK_WINDOW(window), accelGroup_.get());
    }
    gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
}

void GtkShell::runEditingCommand(StandardEditItem command) {
    // Edit commands go to the main window's view, and are dropped while there is none.
    auto it = windows_.find("main");
    if (it == windows_.end()) {
        return;
    }
    webkit_web_view_execute_editing_command(it->second.view, editingCommand(command));
}

} // namespace veradin
