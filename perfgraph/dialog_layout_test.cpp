// Dialog units follow the font; the windows put their controls at the
// template positions converted with them.
#include "perfgraph/dialog_layout.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>

#include <gtest/gtest.h>

#include "perfgraph/about_box.h"
#include "perfgraph/job_list_window.h"
#include "perfgraph/job_properties_window.h"
#include "perfgraph/windows_test_fixture.h"
#include "testsupport/test_environment.h"

namespace {

// Covers the arithmetic from dialog units to pixels, the ordering and lookup of the list helpers,
// and then whole windows. The window tests derive the expected pixels from the list window's font
// instead of fixing them, so they don't depend on which font the machine supplies. They reach
// controls through numeric object names, and the last test looks for those same numbers in the
// help page.
TEST(DialogUnitsTest, ConversionRoundsLikeTheTemplateLoader) {
    DialogUnits units{7, 15};  // a common 8-point font
    // Left is (230*7+2)/4 = 403 and top is (78*15+4)/8 = 146, the integer division dropping the
    // rest. Width and height are converted on their own, not as differences of converted edges.
    EXPECT_EQ(units.Rect(230, 78, 55, 14), QRect(403, 146, 96, 26));
    EXPECT_EQ(units.X(4), 7);
    EXPECT_EQ(units.Y(8), 15);
    EXPECT_EQ(units.X(1), 2);  // 1.75 rounds up
    EXPECT_EQ(units.Y(1), 2);  // 1.875 rounds up
}

TEST(DialogUnitsTest, UnitsComeFromTheFont) {
    QFont font;
    DialogUnits units = DialogUnitsOf(font);
    QFontMetrics metrics(font);
    EXPECT_EQ(units.baseY, metrics.height());
    // baseX averages the 52 letters while averageCharWidth() is the font's own figure, so the two
    // may differ by a pixel or two.
    EXPECT_NEAR(units.baseX, metrics.averageCharWidth(), 2);
}

TEST(SortedListTest, EntriesAreOrderedWithoutRegardToCase) {
    QComboBox list;
    // "ALPHA2" arrives last: it passes "Alpha", stops at "beta" and goes in at position 1, which
    // pushes "beta" to 2 and "gamma" to 3.
    for (const char* text : {"beta", "Alpha", "gamma", "ALPHA2"}) AddSorted(&list, text);
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.itemText(0), "Alpha");
    EXPECT_EQ(list.itemText(1), "ALPHA2");
    EXPECT_EQ(list.itemText(3), "gamma");
    EXPECT_EQ(FindEntry(&list, "GAMMA"), 3);
    // A prefix is no match, since FindEntry compares whole texts.
    EXPECT_EQ(FindEntry(&list, "gam"), -1);
}

class WindowLayoutTest : public WindowsTest {};

TEST_F(WindowLayoutTest, WindowsHaveTheirTemplateSizesAndPositions) {
    JobListWindow list(job, program, fileSet);
    JobPropertiesWindow properties(job, program, fileSet);
    AboutBox about;
    // One set of units serves all three windows, so the expectations hold only while they share
    // the list window's font.
    DialogUnits units = DialogUnitsOf(list.font());
    EXPECT_EQ(list.size(), QSize(units.X(299), units.Y(138)));
    EXPECT_EQ(properties.size(), QSize(units.X(334), units.Y(287)));
    EXPECT_EQ(about.size(), QSize(units.X(217), units.Y(55)));
    EXPECT_EQ(properties.windowTitle(), "Report Job Properties");

    struct Row {
        const QWidget* window;
        int id;
        QRect rect;
    } rows[] = {
        {&list, kListIdAdd, units.Rect(229, 23, 57, 14)},
        {&list, kListIdClose, units.Rect(168, 118, 56, 14)},
        {&list, kListIdDescription, units.Rect(53, 44, 166, 37)},
        {&properties, kIdJobName, units.Rect(52, 6, 271, 14)},
        {&properties, kIdMail, units.Rect(106, 152, 84, 10)},
        {&properties, kIdApply, units.Rect(218, 267, 50, 14)},
        {&properties, kIdWildcardNote, units.Rect(11, 243, 180, 16)},
    };
    for (const Row& row : rows) {
        const QWidget* control = ControlById<QWidget>(row.window, row.id);
        // Stops the test before a missing control is dereferenced; the id in the message tells
        // which row failed.
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_EQ(control->geometry(), row.rect) << row.id;
    }
    // A drop-down list keeps its own height; its left, top and width follow the template.
    const QWidget* jobs = ControlById<QWidget>(&list, kListIdJobs);
    // The 96 is the height of the open list, which Place replaces with the box's size hint, so
    // only the corner is compared here.
    EXPECT_EQ(jobs->geometry().topLeft(), units.Rect(53, 22, 165, 96).topLeft());
    EXPECT_EQ(jobs->width(), units.X(165));
    EXPECT_TRUE(ControlById<QPushButton>(&list, kListIdDoReport)->isDefault());
    EXPECT_TRUE(ControlById<QPushButton>(&properties, kIdApply)->isDefault());
}

TEST_F(WindowLayoutTest, HelpTopicOfEachWindowNamesEveryControl) {
    std::string help = testsupport::ReadFile(testsupport::SourceDir() + "/perfgraph/help/quorvane.html");
    size_t listTopic = help.find("<a name=\"134401\">");
    size_t propertiesTopic = help.find("<a name=\"134400\">");
    ASSERT_NE(listTopic, std::string::npos);
    ASSERT_NE(propertiesTopic, std::string::npos);
    // The list topic is cut out as the text between the two anchors, so a reversed order would
    // make the length below wrap around.
    ASSERT_LT(listTopic, propertiesTopic);
    JobListWindow list(job, program, fileSet);
    JobPropertiesWindow properties(job, program, fileSet);
    struct Row {
        const QWidget* window;
        std::string topic;
    } rows[] = {{&list, help.substr(listTopic, propertiesTopic - listTopic)},
                {&properties, help.substr(propertiesTopic)}};
    for (const Row& row : rows) {
        for (const QWidget* control : row.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            bool numbered = false;
            int id = control->objectName().toInt(&numbered);
            // Children whose object name is not a number have no control id to look up and are
            // skipped.
            if (!numbered) continue;
            EXPECT_NE(row.topic.find(std::to_string(id)), std::string::npos)
                << row.window->windowTitle().toStdString() << ": control " << id;
        }
    }
}

}  // namespace
