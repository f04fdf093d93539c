// Laying a report out on pages and painting it with QPainter. The preview
// window and the PDF export paint the same pages; the HTML export paints
// the same charts into SVG files. All sizes are in points (1/72 inch).
#pragma once

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <vector>

#include "reportengine/report_model.h"

namespace reportengine {

// One thing placed on a page, at `top` points from the page's top edge.
struct PageItem {
    enum Kind { kTitle, kDeviceHeading, kChart, kTableHeader, kTableRow, kNoData } kind = kTitle;
    int device = -1;   // index into ReportDocument::devices
    int line = -1;     // kTableRow: index into the device's lines
    double top = 0;
    double height = 0;
};

struct Page {
    std::vector<PageItem> items;
};

// A4 portrait with 36-point margins.
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
constexpr double kMargin = 36;

// Places the title, each device's heading, chart and table on pages,
// starting a new page when the next item does not fit. Always at least one
// page.
std::vector<Page> LayoutPages(const ReportDocument& document);

// Paints page `index` of `pages` (0-based) into a painter whose coordinates
// are points of the page, (0,0) its top-left corner.
void PaintPage(QPainter& painter, const ReportDocument& document, const std::vector<Page>& pages,
               int index);

// Paints the chart of one device into `area`.
void PaintChart(QPainter& painter, const ReportDocument& document, const DeviceSection& device,
                const QRectF& area);

// The period and device count line under the title ("3 devices, 1 234 samples").
std::string SummaryText(const ReportDocument& document);

}  // namespace reportengine
