#include "album/ui/MenuTranslation.h"

#include "album/locale/Localization.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

const QString kMain = QStringLiteral("Main");

void TranslateItems(TLocalizationItems& items, const QList<QAction*>& actions) {
  items.TranslateActionsW(kMain, actions);
  for (QAction* action : actions)
    if (QMenu* sub = action->menu()) TranslatePopupMenu(items, sub);
}

}  // namespace

void TranslateMenu(TLocalizationItems& items, QMenuBar* menu) {
  TranslateItems(items, menu->actions());
}

void TranslatePopupMenu(TLocalizationItems& items, QMenu* menu) {
  TranslateItems(items, menu->actions());
}

void TranslateToolbar(TLocalizationItems& items, QToolBar* toolbar) {
  TranslateItems(items, toolbar->actions());
}
