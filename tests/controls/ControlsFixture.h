#pragma once
// A shown mixer window of card 0 on the simulated driver, with the dialog
// windows of the nib, the card's write log and clicks in document
// coordinates.
#include "tests/mixer/MixerFixture.h"

#include "mixer/core/MixerPictures.h"
#include "mixer/shell/Dialogs.h"
#include "mixer/shell/Preferences.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace controlstest {

using nlohmann::json;

class ControlsFixture : public mixertest::MixerFixture {
protected:
    static void SetUpTestSuite()
    {
        openShellResources();
        SetupWindow = nibWindow("LevelSetup");
        PreferencesWindow = nibWindow("Preferences");
        EditWindow = nibWindow("EditWindow");
        AboutWindow = nibWindow("AboutBox");
        // As the shell does: the About window's close box hides it.
        const EventTypeSpec close[] = {{kEventClassWindow, kEventWindowClose}};
        InstallWindowEventHandler(AboutWindow, NewEventHandlerUPP(AboutEventHandler), 1, close, AboutWindow, nullptr);
    }
    static void TearDownTestSuite()
    {
        for (WindowRef* w : {&SetupWindow, &PreferencesWindow, &EditWindow, &AboutWindow}) {
            DisposeWindow(*w);
            *w = nullptr;
        }
    }

    // A shown window on one card of the type, after the driver settings of
    // set ("upper-inputs=absent", ...), log empty.
    void open(int type, const std::string& extra = "", const std::vector<std::string>& set = {})
    {
        startCard(type, extra, set);
        makeWindow();
        SetMonitorDefaults(mixer->monitor);
        show();
        writes();
    }

    // The card's register and FIFO writes since the last call.
    json writes() { return driver->ctl({"log", "--card", "0", "--clear"}); }
    // The card's gain of cross-point i.
    int64_t cardGain(int i)
    {
        const json gains = driver->ctl({"gains", "--card", "0"});
        return gains["gains"][i].get<int64_t>();
    }

    // Mouse input as the window system delivers it, at document positions
    // (nothing is scrolled).
    QWidget* topWidget() { return tw::widgetOf(mixer->window); }
    QWidget* contentWidget() { return tw::contentOf(topWidget()); }
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at(x, y);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(contentWidget()->mapTo(topWidget(), at)),
                          QPointF(contentWidget()->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, Qt::NoModifier);
        QCoreApplication::sendEvent(topWidget()->windowHandle(), &event);
    }
    void click(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, x, y, button);
        mouse(QEvent::MouseButtonRelease, x, y, button);
    }
    // steps of the wheel, positive away from the user.
    void wheel(int x, int y, int steps)
    {
        const QPoint at(x, y);
        QWheelEvent event(QPointF(contentWidget()->mapTo(topWidget(), at)), QPointF(contentWidget()->mapToGlobal(at)),
                          QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(topWidget()->windowHandle(), &event);
    }

    // Document position of a panel button's top-left corner.
    int buttonX(int n) { return mixer->docWidth - kPanelWidth + bxy[n][0]; }
    int buttonY(int n) { return bxy[n][1]; }
    void press(int x, int y)
    {
        mixer->MouseDown(x, y);
        mixer->MouseUp();
    }
    void pressButton(int n) { press(buttonX(n) + bxy[n][2] / 2, buttonY(n) + bxy[n][3] / 2); }
    // The button drawn from its pressed picture's frame 0 or 1, or as the
    // panel under it (frame -1).
    bool buttonDrawn(int n, int frame)
    {
        const int w = bxy[n][2], h = bxy[n][3];
        if (frame >= 0)
            return shows(buttonX(n), buttonY(n), w, h, b_bmp[n], 0, frame * h);
        return n < kFirstLowerButton ? shows(buttonX(n), buttonY(n), w, h, kUpperPanel, bxy[n][0], bxy[n][1])
                                     : shows(buttonX(n), buttonY(n), w, h, kLowerPanel, bxy[n][0],
                                             bxy[n][1] - kLowerPanelTop);
    }

    // The items of the next pop-up menu, and its check marks; chooses item
    // (1..), or dismisses it with 0.
    void answerPopup(int item, QStringList* items, QList<bool>* checks = nullptr)
    {
        QTimer::singleShot(0, [=] {
            auto menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            items->clear();
            if (checks)
                checks->clear();
            QList<QAction*> actions;
            for (QAction* a : menu->actions())
                if (a->isVisible()) {
                    *items << a->text();
                    if (checks)
                        *checks << a->isChecked();
                    actions << a;
                }
            if (item < 1) {
                menu->close();
                return;
            }
            menu->setActiveAction(actions[item - 1]);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
        });
    }

    // Types text into the Edit name field, then Return, while it runs.
    static void answerEdit(const QString& text)
    {
        QTimer::singleShot(0, [=] {
            auto field = qobject_cast<QLineEdit*>(tw::widgetOf(GetControl(EditWindow, 3000)));
            ASSERT_NE(field, nullptr);
            field->setText(text);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QCoreApplication::sendEvent(tw::widgetOf(EditWindow)->windowHandle(), &press);
        });
    }

    // Runs a dialog of the window; user acts while it runs, then its close box.
    void runDialog(int id, void* data, WindowRef dialog, std::function<void()> user)
    {
        QTimer::singleShot(0, [=] {
            user();
            closeWindow(dialog);
        });
        mixer->Dialog(id, data);
    }

    static std::string preference(const char* key)
    {
        char value[kRegStringSize];
        ReadReg(key, value);
        return value;
    }
};

} // namespace controlstest
