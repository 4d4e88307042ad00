#pragma once
// Platform-internal: the one help tag of the application, a tool-tip window
// below the hot rectangle.
#include <QLabel>
#include <QPointer>
#include <QRect>

namespace tw {

struct ShownHelpTag {
    bool visible = false;
    QString text;
    QRect hotRect;
    // Global top-left corner of the balloon.
    QPoint position;
};

void showHelpTag(const QString& text, const QRect& hotRect);
void hideHelpTag();
ShownHelpTag shownHelpTag();

} // namespace tw
