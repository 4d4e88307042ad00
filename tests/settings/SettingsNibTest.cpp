// The nib "main" of TVAX Settings holds every window, pane and control by the
// names, ids, item counts and commands that the program looks for.
#include "settings/SettingsWord.h"

#include "carbon/Carbon.h"
#include "carbon/ControlRef.h"
#include "corefoundation/MainBundle.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Opens the nib through the Carbon calls and checks the Qt widgets that stand behind its controls.
// Each test gets its own nib reference from the fixture, creates windows by name from it, and
// looks controls up by id to reach their widgets. The model panes are checked against a table
// keyed by card type, and the DDS pane against a list in its own test. The remaining windows and
// the menu bar are checked only for being there.
class Nib : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The nib is asked for by name alone and looked up in the main bundle, so the bundle has
        // to point at the settings resources first.
        tw::setMainBundle({"tvax-settings-nib-test", TW_SETTINGS_RESOURCES, "TVAX Settings", false});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // nib.
        ASSERT_EQ(CreateNibReference(CFSTR("main"), &nib), noErr);
    }
    void TearDown() override { DisposeNibReference(nib); }

    WindowRef window(const char* name)
    {
        CFStringRef cfName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingASCII);
        WindowRef w = nullptr;
        // The ASSERT macros return without a value and can't be used in a function that returns
        // one. The failure is recorded here, and the caller checks the window for null.
        EXPECT_EQ(CreateWindowFromNib(nib, cfName, &w), noErr) << name;
        CFRelease(cfName);
        return w;
    }

    // The widget of a control as the program finds it.
    static QWidget* findIn(WindowRef w, SInt32 id)
    {
        // Signature and id together identify a control.
        const ControlID controlID = {CommandCode("TVAX"), id};
        ControlRef c = nullptr;
        // Not found becomes a null pointer rather than a test failure, because some tests expect a
        // control to be absent.
        if (GetControlByID(w, &controlID, &c) != noErr || !c)
            return nullptr;
        return tw::widgetOf(c);
    }

    IBNibRef nib = nullptr;
};

struct PaneControl {
    long id;
    const char* command;
    // Zero skips the popup checks; it does not demand an empty popup.
    int items; // popups only
};

// What each model pane offers, by card type (ids without the type's offset).
const std::map<int, std::vector<PaneControl>> kModelPanes = {
    {0, {{100, "SpIn", 4}, {101, "ClMo", 2}, {102, "PrSy", 6}, {103, "OpOu", 0}, {104, "Prof", 0}, {105, "Emph", 0},
         {106, "NoAu", 0}, {107, "KRT1", 0}, {108, "Sing", 0}, {123, "Disc", 0}}},
    {1, {{100, "SpIn", 4}, {101, "ClMo", 2}, {102, "PrSy", 4}, {103, "OpOu", 0}, {104, "Prof", 0}, {105, "Emph", 0},
         {106, "NoAu", 0}, {107, "KRT1", 0}, {108, "Sing", 0}, {123, "Disc", 0}}},
    {2, {{100, "SpIn", 4}, {101, "ClMo", 2}, {102, "PrSy", 6}, {103, "OpOu", 0}, {104, "Prof", 0}, {105, "Emph", 0},
         {106, "NoAu", 0}, {107, "KRT1", 0}, {108, "Sing", 0}, {130, "BrCa", 0}, {131, "InLe", 3}, {132, "OuLe", 3},
         {133, "Phon", 3}}},
    {3, {{100, "SpIn", 4}, {101, "ClMo", 2}, {102, "PrSy", 4}, {103, "OpOu", 0}, {104, "Prof", 0}, {105, "Emph", 0},
         {106, "NoAu", 0}, {107, "KRT1", 0}, {108, "Sing", 0}, {130, "BrCa", 0}, {131, "InLe", 3}, {132, "OuLe", 3},
         {133, "Phon", 4}}},
    {4, {{100, "SpIn", 5}, {102, "PrSy", 5}, {103, "OpOu", 0}}},
};

TEST_F(Nib, ModelPanesHoldTheirControls)
{
    // The position is the card type, so the order must agree with the keys of kModelPanes: it also
    // picks the pane id (5001 to 5005) and the id offset.
    const char* names[5] = {"Lumaport", "Quadrabox", "TVAX4810", "TVAX4830", "Zef"};
    for (int type = 0; type < 5; ++type) {
        WindowRef w = window(names[type]);
        ASSERT_NE(w, nullptr);
        QWidget* pane = findIn(w, 5001 + type);
        ASSERT_NE(pane, nullptr) << names[type];
        for (const PaneControl& c : kModelPanes.at(type)) {
            // Each type shifts its ids by 100: the table's 130 is looked up as 330 for type 2 and
            // as 430 for type 3.
            QWidget* widget = findIn(w, c.id + 100 * type);
            ASSERT_NE(widget, nullptr) << names[type] << " " << c.id;
            // Being in the same window is not enough; the widget must sit inside the pane.
            EXPECT_TRUE(pane->isAncestorOf(widget)) << c.id;
            EXPECT_EQ(widget->property("command").toString().toStdString(), c.command) << names[type] << " " << c.id;
            if (c.items) {
                auto popup = qobject_cast<QComboBox*>(widget);
                ASSERT_NE(popup, nullptr) << c.id;
                EXPECT_EQ(popup->count(), c.items) << names[type] << " " << c.id;
            }
        }
        for (long id = 110; id <= 122; ++id) {
            // No box, no link on the PCI cards; on a 4830 the bits of the
            // second and third ADAT inputs mean other things.
            const bool absent = (id == 122 && (type == 2 || type == 3)) || (type == 3 && (id == 115 || id == 116));
            // The cast passes null through, so one pointer covers both a missing control and one
            // that is not a label. Type 3, for example, expects null for 415, 416 and 422.
            auto label = qobject_cast<QLabel*>(findIn(w, id + 100 * type));
            if (absent) {
                EXPECT_EQ(label, nullptr) << names[type] << " " << id;
                continue;
            }
            ASSERT_NE(label, nullptr) << names[type] << " " << id;
            EXPECT_TRUE(pane->isAncestorOf(label));
        }
    }
}

TEST_F(Nib, DDSPaneAndTheOthers)
{
    WindowRef dds = window("DDS");
    ASSERT_NE(dds, nullptr);
    // These ids are used as they stand, with no offset by type.
    const std::pair<long, const char*> controls[] = {{2000, "DDSA"}, {2001, "Freq"}, {2002, "Mult"}, {2003, "Coar"},
                                                     {2004, "Fine"}, {2005, "ACoa"}, {2006, "AFin"}};
    QWidget* pane = findIn(dds, 5006);
    ASSERT_NE(pane, nullptr);
    for (const auto& [id, command] : controls) {
        QWidget* widget = findIn(dds, id);
        ASSERT_NE(widget, nullptr) << id;
        EXPECT_TRUE(pane->isAncestorOf(widget));
        EXPECT_EQ(widget->property("command").toString().toStdString(), command);
    }
    EXPECT_EQ(qobject_cast<QComboBox*>(findIn(dds, 2001))->count(), 9);
    EXPECT_EQ(qobject_cast<QComboBox*>(findIn(dds, 2002))->count(), 3);
    for (long id : {2003, 2004}) {
        auto slider = qobject_cast<QSlider*>(findIn(dds, id));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->minimum(), -1000);
        EXPECT_EQ(slider->maximum(), 1000);
    }
    EXPECT_NE(qobject_cast<QLabel*>(findIn(dds, 2007)), nullptr);

    // Class template deduction turns both literals into const char*, which gives the two pairs the
    // one type that the list needs.
    for (const auto& [name, paneId] : {std::pair{"About", 5007}, std::pair{"Update", 5008}}) {
        WindowRef w = window(name);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(findIn(w, paneId), nullptr) << name;
    }
    WindowRef main = window("Settings");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(SetMenuBarFromNib(nib, CFSTR("MenuBar")), noErr);
}

} // namespace
