// Page layout and painting of reports: title, device headings, charts
// (line, area, bar) and tables.
#include "reportengine/report_layout.h"

#include <QFont>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace reportengine {
namespace {

// Splits a report into pages and paints them, in two separate passes. LayoutPages walks the
// devices from top to bottom and records for each item its kind, position and indexes into the
// document, without drawing anything. PaintPage later goes through the items of one page and looks
// their content up again in the document, handing table lines to PaintTableRow and charts to
// PaintChart. The document must therefore be the one the pages were laid out from, with its
// devices and lines unchanged. The heights here are what layout reserves, so the drawing offsets
// further down have to stay within them.
constexpr double kTitleHeight = 48;
constexpr double kHeadingHeight = 26;
constexpr double kChartHeight = 210;
constexpr double kRowHeight = 14;
constexpr double kFooterHeight = 20;
constexpr double kLabelWidth = 76;

const QColor kSeriesColors[] = {QColor(31, 119, 180), QColor(214, 39, 40), QColor(44, 160, 44),
                                QColor(148, 103, 189), QColor(255, 127, 14),
                                QColor(140, 86, 75), QColor(127, 127, 127)};

// A font `points` page units high on whatever the painter draws on. The
// painter's coordinates are the page's points, but a font's point size is
// turned into device pixels by the device's own resolution before the
// painter scales it: 72 dots per inch for the PDF, but 96 for a window,
// where text would come out a third too large. So the size is given in the
// device's terms.
QFont MakeFont(const QPainter& painter, double points, bool bold = false) {
    QFont font("DejaVu Sans");
    int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    font.setPointSizeF(points * 72.0 / (dpi > 0 ? dpi : 72));
    font.setBold(bold);
    return font;
}

QString Q(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<int>(text.size())); }

// The lowest y an item may reach: 842 - 36 - 20 = 786. The page number is painted below that, from
// 806 on.
double Usable() { return kPageHeight - kMargin - kFooterHeight; }

// Header and data lines share this function so that their columns line up. A header item has line
// -1, so the line is looked up only for data rows. Those need one entry in values for each of the
// definition's measures, in the same order.
void PaintTableRow(QPainter& painter, const ReportDocument& document, const PageItem& item,
                   bool header) {
    const auto& measures = document.definition.measures;
    double left = kMargin;
    double width = kPageWidth - 2 * kMargin;
    // The columns share equally what the label leaves of the width: with three measures (523 - 76)
    // / 3 = 149 points each. The lower bound of 1 prevents a division by zero when there are no
    // measures.
    double columnWidth = (width - kLabelWidth) / std::max<size_t>(measures.size(), 1);
    QRectF row(left, item.top, width, item.height);
    painter.setFont(MakeFont(painter, 8, header));
    if (header) {
        painter.fillRect(row, QColor(225, 230, 240));
    } else if (item.line % 2 == 1) {
        painter.fillRect(row, QColor(246, 246, 246));
    }
    painter.setPen(Qt::black);
    const GroupLine* line =
        header ? nullptr : &document.devices[item.device].lines[item.line];
    QRectF label(left + 3, item.top, kLabelWidth - 6, item.height);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     header ? GroupingHeader(document.definition.group) : Q(line->label));
    for (size_t i = 0; i < measures.size(); ++i) {
        QRectF cell(left + kLabelWidth + i * columnWidth, item.top, columnWidth - 6, item.height);
        QString text = header ? QString(MeasureHeader(measures[i]))
                              : Q(FormatMeasure(measures[i], line->values[i]));
        painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// A "nice" upper bound for the value axis.
double NiceMaximum(double value) {
    if (value <= 0) return 1;
    double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (value <= step * power) return step * power;
    return 10 * power;
}

}  // namespace

// Only a count of exactly one takes the singular, so an empty report reads "0 devices, 0 samples".
std::string SummaryText(const ReportDocument& document) {
    size_t devices = document.devices.size();
    return platform::Format("%zu device%s, %lld sample%s", devices, devices == 1 ? "" : "s",
                            document.rowCount, document.rowCount == 1 ? "" : "s");
}

std::vector<Page> LayoutPages(const ReportDocument& document) {
    std::vector<Page> pages(1);
    double y = kMargin;
    // Sets the item's top itself, which is why the calls below pass 0 for it, and moves y past the
    // item.
    auto place = [&](PageItem item, double keepWith) {
        // keepWith: room the item needs below it as well (a heading keeps
        // its chart or first row on the same page).
        if (y + item.height + keepWith > Usable() && y > kMargin + 1) {
            pages.emplace_back();
            y = kMargin;
        }
        item.top = y;
        y += item.height;
        pages.back().items.push_back(item);
    };
    place({PageItem::kTitle, -1, -1, 0, kTitleHeight}, 0);
    if (document.devices.empty()) place({PageItem::kNoData, -1, -1, 0, kHeadingHeight}, 0);
    bool chart = document.definition.chart != ChartKind::kNone;
    for (size_t d = 0; d < document.devices.size(); ++d) {
        int device = static_cast<int>(d);
        // Without a chart, the heading reserves two rows, one for the table header and one for the
        // first line, so it is never left alone at the foot of a page.
        double firstBlock = chart ? kChartHeight : 2 * kRowHeight;
        place({PageItem::kDeviceHeading, device, -1, 0, kHeadingHeight}, firstBlock);
        if (chart) place({PageItem::kChart, device, -1, 0, kChartHeight}, 0);
        const auto& lines = document.devices[d].lines;
        for (size_t l = 0; l < lines.size(); ++l) {
            // The header row repeats at the top of every page the table spans.
            bool newPage = y + kRowHeight > Usable();
            if (l == 0 || newPage) place({PageItem::kTableHeader, device, -1, 0, kRowHeight}, kRowHeight);
            place({PageItem::kTableRow, device, static_cast<int>(l), 0, kRowHeight}, 0);
        }
        // Half a row of space between devices. It may push y past the limit, in which case the
        // next item starts a new page.
        y += kRowHeight / 2;
    }
    return pages;
}

void PaintPage(QPainter& painter, const ReportDocument& document, const std::vector<Page>& pages,
               int index) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);
    // An index out of range leaves a blank white page, without a page number. The restore()
    // matches the save() above and is needed on this way out too.
    if (index < 0 || index >= static_cast<int>(pages.size())) {
        painter.restore();
        return;
    }
    for (const PageItem& item : pages[index].items) {
        QRectF area(kMargin, item.top, kPageWidth - 2 * kMargin, item.height);
        switch (item.kind) {
        case PageItem::kTitle:
            painter.setPen(Qt::black);
            painter.setFont(MakeFont(painter, 15, true));
            // Title and summary take 26 and 16 of the 48 points reserved, which leaves 6 as a gap
            // before the next item.
            painter.drawText(QRectF(area.left(), area.top(), area.width(), 26),
                             Qt::AlignLeft | Qt::AlignVCenter, Q(document.title));
            painter.setFont(MakeFont(painter, 9));
            painter.drawText(QRectF(area.left(), area.top() + 26, area.width(), 16),
                             Qt::AlignLeft | Qt::AlignVCenter, Q(SummaryText(document)));
            break;
        case PageItem::kNoData:
            // Sets no pen of its own and draws in the black that the title, placed just before it
            // on the same page, has set.
            painter.setFont(MakeFont(painter, 11));
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, "No data for this period.");
            break;
        case PageItem::kDeviceHeading:
            painter.setPen(Qt::black);
            painter.setFont(MakeFont(painter, 12, true));
            painter.drawText(area.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             Q(document.devices[item.device].device));
            painter.setPen(QPen(QColor(90, 90, 90), 0.8));
            painter.drawLine(QPointF(area.left(), area.bottom() - 1),
                             QPointF(area.right(), area.bottom() - 1));
            break;
        case PageItem::kChart:
            // The insets keep the chart clear of the heading line above and the table below; 196
            // of the 210 points remain for it.
            PaintChart(painter, document, document.devices[item.device], area.adjusted(0, 6, 0, -8));
            break;
        case PageItem::kTableHeader:
            PaintTableRow(painter, document, item, true);
            break;
        case PageItem::kTableRow:
            PaintTableRow(painter, document, item, false);
            break;
        }
    }
    painter.setPen(QColor(80, 80, 80));
    painter.setFont(MakeFont(painter, 8));
    painter.drawText(QRectF(kMargin, kPageHeight - kMargin, kPageWidth - 2 * kMargin, kFooterHeight),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QString("Page %1 of %2").arg(index + 1).arg(pages.size()));
    painter.restore();
}

// Saves and restores the painter's state and sets its own rendering hint, so it can also be called
// outside PaintPage. Each line of the device needs one entry in chartValues for each chart
// measure, in the same order.
void PaintChart(QPainter& painter, const ReportDocument& document, const DeviceSection& device,
                const QRectF& area) {
    const ReportDefinition& definition = document.definition;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& lines = device.lines;
    // Charts run in calendar order whatever the table's order.
    std::vector<const GroupLine*> points;
    for (const GroupLine& line : lines) points.push_back(&line);
    // Sorts pointers, so the table keeps its own order and no line is copied. They point into the
    // device's lines, which must not change while the chart is painted.
    std::sort(points.begin(), points.end(),
              [](const GroupLine* a, const GroupLine* b) { return a->key < b->key; });
    size_t series = definition.chartMeasures.size();
    // Starts at zero, so the axis always begins there and negative values do not widen it.
    double maximum = 0;
    for (const GroupLine* p : points)
        for (double v : p->chartValues) maximum = std::max(maximum, v);
    maximum = NiceMaximum(maximum);

    // Leaves room around the plot for the value labels on the left, the legend above and the
    // category labels below.
    QRectF plot = area.adjusted(42, 18, -8, -30);
    painter.setFont(MakeFont(painter, 7));
    // Legend.
    double legendX = plot.left();
    for (size_t s = 0; s < series; ++s) {
        // Colours repeat after the seventh series. The drawing loop below must pick them by the
        // same rule, or the legend would name the wrong series.
        QColor color = kSeriesColors[s % std::size(kSeriesColors)];
        painter.fillRect(QRectF(legendX, area.top() + 4, 10, 8), color);
        painter.setPen(Qt::black);
        QString name = MeasureHeader(definition.chartMeasures[s]);
        painter.drawText(QRectF(legendX + 13, area.top(), 80, 14), Qt::AlignLeft | Qt::AlignVCenter, name);
        legendX += 90;
    }
    // Axes and grid.
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    for (int i = 0; i <= 4; ++i) {
        // y grows downwards, so the lines are counted up from the bottom edge. With a maximum of
        // 50 the labels read 0, 12.5, 25, 37.5 and 50.
        double y = plot.bottom() - plot.height() * i / 4;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), y - 6, 38, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(maximum * i / 4, 'g', 4));
        // Puts the grey pen back for the next grid line, since the label needed a black one.
        painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    }
    painter.setPen(QPen(Qt::black, 0.8));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    // Has to come before the divisions by the number of points and series. The legend, grid and
    // axes are already drawn, so the chart of a device without lines shows an empty frame.
    if (points.empty() || series == 0) {
        painter.restore();
        return;
    }
    size_t n = points.size();
    double slot = plot.width() / n;
    auto xAt = [&](size_t i) { return plot.left() + slot * (i + 0.5); };
    // Clamping keeps every point inside the plot; a negative value lies on the bottom axis.
    auto yAt = [&](double v) { return plot.bottom() - plot.height() * std::clamp(v / maximum, 0.0, 1.0); };
    // Category labels, thinned out so they do not overlap.
    size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil(n * 48.0 / plot.width())));
    painter.setPen(Qt::black);
    for (size_t i = 0; i < n; i += every) {
        painter.drawText(QRectF(xAt(i) - 30, plot.bottom() + 3, 60, 12), Qt::AlignHCenter | Qt::AlignTop,
                         Q(points[i]->label));
    }
    for (size_t s = 0; s < series; ++s) {
        QColor color = kSeriesColors[s % std::size(kSeriesColors)];
        if (definition.chart == ChartKind::kBar) {
            // The bars of one category share 80 percent of its slot, with 10 percent free on
            // either side. Two series in a slot of 50 points give bars 20 wide, starting 5 and 25
            // points into the slot.
            double barWidth = slot * 0.8 / series;
            for (size_t i = 0; i < n; ++i) {
                double v = points[i]->chartValues[s];
                double x = plot.left() + slot * i + slot * 0.1 + barWidth * s;
                painter.fillRect(QRectF(x, yAt(v), barWidth, plot.bottom() - yAt(v)), color);
            }
            continue;
        }
        QPainterPath path;
        for (size_t i = 0; i < n; ++i) {
            QPointF point(xAt(i), yAt(points[i]->chartValues[s]));
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        if (definition.chart == ChartKind::kArea) {
            // Closes a copy of the line along the bottom axis. The path itself stays open, so the
            // stroke below does not run down the sides.
            QPainterPath area = path;
            area.lineTo(xAt(n - 1), plot.bottom());
            area.lineTo(xAt(0), plot.bottom());
            area.closeSubpath();
            QColor fill = color;
            // Translucent, so that series and grid lines painted earlier show through.
            fill.setAlpha(90);
            painter.fillPath(area, fill);
        }
        painter.setPen(QPen(color, 1.4));
        // drawPath would otherwise fill the path with whatever brush the painter holds.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // A path with a single point has no segment to stroke, so the value is marked with a small
        // circle.
        if (n == 1) painter.drawEllipse(QPointF(xAt(0), yAt(points[0]->chartValues[s])), 2, 2);
    }
    painter.restore();
}

}  // namespace reportengine
