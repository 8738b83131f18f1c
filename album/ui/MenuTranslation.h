#pragma once
// Translating menus and tool bars: every item bound to an action named "<Item>Action" gets the
// translation of <Item> in module "Main", with the item's first caption as the default.
// Submenus are translated recursively.

class QMenu;
class QMenuBar;
class QToolBar;
class TLocalizationItems;

void TranslateMenu(TLocalizationItems& items, QMenuBar* menu);
void TranslatePopupMenu(TLocalizationItems& items, QMenu* menu);
void TranslateToolbar(TLocalizationItems& items, QToolBar* toolbar);
