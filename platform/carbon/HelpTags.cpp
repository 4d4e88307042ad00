/*
 * Shows one reusable tool-tip label for the whole application and takes it down on request or when
 * the window beneath its hot rectangle hides. HMDisplayTag checks the record and extracts its
 * text, then showHelpTag picks the window to watch, fills the label and places it. All state sits
 * in the single HelpTag behind tag().
 */
#include "carbon/CarbonApplication.h"
#include "carbon/HelpTag.h"
#include "carbon/HelpTags.h"
#include "corefoundation/PascalString.h"
#include "quickdraw/GrafPort.h"

#include <QApplication>
#include <QEvent>

namespace tw {
namespace {

// The balloon leaves this much room below the hot rectangle.
constexpr int kGap = 4;

// A tag goes with the window under its hot rectangle: once that window is
// hidden, no mouse position of it will ever take the tag down.
class OwnerWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct HelpTag {
    QPointer<QLabel> balloon;
    QRect hotRect;
    QPointer<QWidget> owner;
    OwnerWatch watch;
};

HelpTag& tag()
{
    static HelpTag shown;
    return shown;
}

QLabel* balloon()
{
    HelpTag& t = tag();
    // Made on first use, and again if Qt has deleted the label, since the QPointer is then null.
    if (!t.balloon) {
        t.balloon = new QLabel(nullptr, Qt::ToolTip);
        t.balloon->setMargin(3);
        t.balloon->setStyleSheet("background: #ffffcc; color: black; border: 1px solid #808080;");
    }
    return t.balloon;
}

bool OwnerWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == tag().owner)
        hideHelpTag();
    // Only observes; false lets the window handle the event as usual.
    return false;
}

void watchOwnerOf(const QRect& hotRect)
{
    HelpTag& t = tag();
    QWidget* owner = QApplication::topLevelAt(hotRect.center());
    // A tag already on screen may cover the point; the balloon must not be taken as its own owner.
    if (owner == t.balloon)
        owner = nullptr;
    if (owner == t.owner)
        return;
    // Leaves the previous window, so hiding it no longer takes down a tag that belongs to another.
    if (t.owner)
        t.owner->removeEventFilter(&t.watch);
    t.owner = owner;
    if (owner)
        owner->installEventFilter(&t.watch);
}

} // namespace

void showHelpTag(const QString& text, const QRect& hotRect)
{
    watchOwnerOf(hotRect);
    QLabel* label = balloon();
    label->setText(text);
    label->adjustSize();
    // QRect::bottom() is the last row inside, hence the 1: top 10 and height 20 give bottom 29 and
    // a balloon at 34.
    label->move(hotRect.left(), hotRect.bottom() + 1 + kGap);
    tag().hotRect = hotRect;
    label->show();
}

void hideHelpTag()
{
    // Text and hot rectangle remain, so shownHelpTag() still reports them with visible false.
    if (tag().balloon)
        tag().balloon->hide();
}

ShownHelpTag shownHelpTag()
{
    const HelpTag& t = tag();
    if (!t.balloon)
        return {};
    return ShownHelpTag{t.balloon->isVisible(), t.balloon->text(), t.hotRect, t.balloon->pos()};
}

} // namespace tw

OSStatus HMDisplayTag(const HMHelpContentRec* inContent)
{
    if (!inContent || inContent->version != kMacHelpVersion)
        return paramErr;
    const HMHelpContent& content = inContent->content[kHMMinimumContentIndex];
    QString text;
    if (content.contentType == kHMPascalStrContent)
        text = QString::fromStdString(tw::utf8FromPascal(content.u.tagString));
    else if (content.contentType == kHMCFStringContent && content.u.tagCFString)
        text = QString::fromStdString(tw::utf8(content.u.tagCFString));
    else
        return paramErr;
    // Reached only once the content is accepted, so a refused call leaves the current tag alone.
    tw::CarbonApplication::instance();
    tw::showHelpTag(text, tw::rectOf(inContent->absHotRect));
    return noErr;
}

OSStatus HMHideTag()
{
    tw::hideHelpTag();
    return noErr;
}
