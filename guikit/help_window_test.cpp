// WinHelpA: the HTML form of the help file, shown at the context's anchor.
#include "guikit/help_window.h"

#include <QTextBrowser>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "testsupport/test_environment.h"

namespace guikit {
namespace {

// Checks how a help file name becomes an HTML name, and how WinHelpA opens, reuses and closes the
// help window or refuses a file it cannot find. The window tests name a page, call WinHelpA and
// read the outcome through CurrentHelpWindow, the state that the calls share.
TEST(HelpHtmlPathTest, ExtensionOfTheLastNameBecomesHtml) {
    EXPECT_EQ(HelpHtmlPath("/opt/q//quorvane.hlp"), "/opt/q//quorvane.html");
    EXPECT_EQ(HelpHtmlPath("quorvane.hlp"), "quorvane.html");
    EXPECT_EQ(HelpHtmlPath("C:\\Quorvane\\quorvane.hlp"), "C:/Quorvane/quorvane.html");
    // The dot in "q.d" belongs to a directory, so the last name has no extension and ".html" is
    // appended.
    EXPECT_EQ(HelpHtmlPath("/opt/q.d/help"), "/opt/q.d/help.html");
}

TEST(WinHelpTest, ContextOpensTheTopicAndQuitCloses) {
    std::string dir = testsupport::SandboxDir();
    testsupport::WriteFile(dir + "/guide.html",
                           "<html><head><title>Guide</title></head><body><h1>Start</h1>"
                               "<a name=\"134401\"></a><h2>The list</h2><p>text</p></body></html>");
    // HelpHtmlPath keeps a doubled slash, but the path the window reports is expected to have a
    // single one.
    EXPECT_EQ(WinHelpA(nullptr, (dir + "//guide.hlp").c_str(), HELP_CONTEXT, 134401), TRUE);
    HelpWindow* window = CurrentHelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->anchor(), "134401");
    EXPECT_EQ(window->htmlPath().toStdString(), dir + "/guide.html");
    EXPECT_TRUE(window->browser()->toPlainText().contains("The list"));

    // A second call reuses the window.
    EXPECT_EQ(WinHelpA(nullptr, (dir + "/guide.hlp").c_str(), HELP_CONTEXT, 134400), TRUE);
    EXPECT_EQ(CurrentHelpWindow(), window);
    // The page has no anchor 134400; the call still succeeds and the window records the number
    // asked for.
    EXPECT_EQ(window->anchor(), "134400");

    EXPECT_EQ(WinHelpA(nullptr, nullptr, HELP_QUIT, 0), TRUE);
    EXPECT_EQ(CurrentHelpWindow(), nullptr);
}

TEST(WinHelpTest, MissingFileIsReported) {
    platform::MessageBoxRecorder recorder;
    EXPECT_EQ(WinHelpA(nullptr, "nowhere/none.hlp", HELP_CONTEXT, 1), FALSE);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Cannot find the help file nowhere/none.html.");
    EXPECT_EQ(CurrentHelpWindow(), nullptr);
}

}  // namespace
}  // namespace guikit
