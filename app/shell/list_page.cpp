/*
 * Builds plain-look choice menus and wraps them in a scoped modal dialog: list_menu_new, one
 * list_menu_add per row, then ListPage::choose returns the selected row.
 */
#include "list_page.h"

#include "vuMenu.h"

vuMenu *list_menu_new(const char *title)
{
    vuMenu *menu = new vuMenu(title, nullptr, 0);
    menu->SetOption(VU_FO_CANCEL);
    menu->SetRowDelta(6);
    return menu;
}

int list_menu_add(vuMenu *menu, const char *text)
{
    int result = menu->AddItem(text, nullptr, 0);
    // The setters go over every row: those before the new one keep theirs.
    menu->SetItemsBorder(0);
    menu->SetItemsActiveBorder(0);
    menu->SetItemsTransparency(1);
    menu->SetItemsActiveTransparency(1);
    return result;
}

// menu_ stays null when the dialog did not take the menu, so operator bool reports that failure.
ListPage::ListPage(vuUI *ui, vuMenu *menu) : dialog_(ui, menu), menu_(dialog_ ? menu : nullptr) {}

int ListPage::show() { return dialog_.run(); }

unsigned ListPage::choose()
{
    // Any end state other than 1 counts as leaving without a choice.
    if (show() != 1)
        return 0;
    return menu_->GetSelected();
}

void ListPage::close()
{
    dialog_.close();
    // Cleared so that menu() and operator bool report the menu gone.
    menu_ = nullptr;
}
