// The preview window at 100% against the PDF export of the same report:
// the page drawn by the window and the PDF page rasterised by pdftoppm at
// the window's 96 dots per inch must put the same ink in the same places.
#include "reportengine/preview_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>

#include "reportengine/export_writers.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// A daily report of two devices whose title is as long as a week's title
// (tables only: text is what is compared).
std::shared_ptr<ReportDocument> DailyReport() {
    ReportDefinition d;
    d.title = "Daily Performance Report: line chart";
    d.group = Grouping::kDay;
    d.measures = {Measure::kAvg, Measure::kMax, Measure::kMin, Measure::kMissed, Measure::kSamples};
    d.chart = ChartKind::kNone;
    std::vector<StatRow> rows;
    for (const char* device : {"router1", "switch2"})
        for (int day = 4; day <= 10; ++day)
            rows.push_back({"200103" + std::string(day < 10 ? "0" : "") + std::to_string(day), "1200", "Main.qvm",
                            device, 2.0 + day % 3, 5.0 + day, 1, day == 6 ? 25.0 : 0});
    return std::make_shared<ReportDocument>(
        BuildReport(d, "Daily Performance Report: 20010304 - 20010310", rows));
}

// A horizontal band of ink (a line of text, a rule, a chart): its rows and
// the first and last columns that hold ink.
struct Band {
    int top, bottom, left, right;
};

// The bands of dark pixels within the page's `width` x `height` pixels.
std::vector<Band> InkBands(const QImage& image, int width, int height) {
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 0; y < height; ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < width; ++x) {
            if (qGray(image.pixel(x, y)) < 110) {
                if (left < 0) left = x;
                right = x;
            }
        }
        if (left < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) bands.push_back({y, y, left, right});
        Band& band = bands.back();
        band.bottom = y;
        band.left = std::min(band.left, left);
        band.right = std::max(band.right, right);
        inBand = true;
    }
    // Rules (the line under a device's name) are one or two rows of
    // antialiased grey that may or may not pass the threshold: text only.
    std::erase_if(bands, [](const Band& b) { return b.bottom - b.top < 3; });
    return bands;
}

std::string Describe(const std::vector<Band>& bands) {
    std::string text;
    for (const Band& b : bands)
        text += "[" + std::to_string(b.top) + "-" + std::to_string(b.bottom) + " x " + std::to_string(b.left) +
                "-" + std::to_string(b.right) + "] ";
    return text;
}

TEST(PreviewWindowTest, PageAtFullSizeMatchesThePdf) {
    std::shared_ptr<ReportDocument> document = DailyReport();
    std::string pdf = testsupport::SandboxDir() + "/daily.pdf";
    std::string error;
    ASSERT_TRUE(WritePdfReport(*document, pdf, &error)) << error;
    auto raster = testsupport::Run({"/usr/bin/pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile",
                                    pdf, testsupport::SandboxDir() + "/daily"});
    ASSERT_EQ(raster.exitCode, 0) << raster.err;
    QImage printed(QString::fromStdString(testsupport::SandboxDir() + "/daily.png"));
    ASSERT_FALSE(printed.isNull());

    WindowOptions options;
    for (int word : {1, 2, 8, 11, 13, 14}) options.words[word] = 1;
    PreviewWindow window("Daily Performance Report", options, nullptr);
    auto run = std::make_shared<RunState>();
    run->document = document;
    run->state = 3;
    run->finished = true;
    window.SetRun(run);
    window.SetZoom(100);
    window.show();
    QApplication::processEvents();
    auto* view = window.findChild<QWidget*>("pageView");
    ASSERT_NE(view, nullptr);
    QImage shown = view->grab().toImage();

    // 595 x 842 points at 96 dots per inch; the last pixel of each edge is
    // where the page meets the window's background.
    EXPECT_EQ(printed.width(), 794);
    EXPECT_EQ(shown.width(), 794);
    int width = 792, height = 1121;
    ASSERT_GE(printed.height(), height);
    ASSERT_GE(shown.height(), height);
    std::vector<Band> expected = InkBands(printed, width, height);
    std::vector<Band> actual = InkBands(shown, width, height);
    ASSERT_GT(expected.size(), 10u);
    ASSERT_EQ(actual.size(), expected.size()) << "pdf:     " << Describe(expected) << "\npreview: " << Describe(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("band " + std::to_string(i) + "\npdf:     " + Describe(expected) + "\npreview: " +
                     Describe(actual));
        EXPECT_NEAR(actual[i].top, expected[i].top, 2);
        EXPECT_NEAR(actual[i].bottom, expected[i].bottom, 2);
        EXPECT_NEAR(actual[i].left, expected[i].left, 2);
        EXPECT_NEAR(actual[i].right, expected[i].right, 2);
    }
    // The title stays inside the page's right margin (36 points, 48 pixels).
    EXPECT_LT(actual[0].right, 794 - 48) << Describe(actual);
}

}  // namespace
}  // namespace reportengine
