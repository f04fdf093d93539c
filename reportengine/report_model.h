// The content of one report run: the statistics rows that passed the query
// and the selection formula, summarised per device and group key into the
// measures a report definition asks for. Pure computation: the renderers
// (preview, PDF, HTML, separated values, text) all draw from a
// ReportDocument, so every output shows the same numbers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reportengine/report_definition.h"

namespace reportengine {

// One statistics sample as the query delivers it.
struct StatRow {
    std::string date;     // yyyymmdd
    std::string time;     // HHMM
    std::string mapName;
    std::string device;
    double avgRtt = 0;    // milliseconds
    double maxRtt = 0;
    double minRtt = 0;
    double missed = 0;    // missed-poll figure of the sample
};

// The numbers of one group key of one device.
struct GroupLine {
    std::string key;             // sort key: yyyymmdd, weekday 0-6, month 01-12, hour 00-23
    std::string label;           // "2001/11/05", "Monday", "November", "18:00"
    std::vector<double> values;  // one per definition measure, in order
    std::vector<double> chartValues;  // one per chart measure, in order
};

struct DeviceSection {
    std::string device;
    std::vector<GroupLine> lines;   // table order
};

struct ReportDocument {
    ReportDefinition definition;
    std::string title;                 // the title as set for the run
    std::vector<DeviceSection> devices;  // in the order the rows came
    long long rowCount = 0;            // rows summarised
};

// Summarises `rows` (in query order) by the definition. Devices keep the
// order in which they first appear; days keep query order; weekdays,
// months and hours are listed in calendar order.
ReportDocument BuildReport(const ReportDefinition& definition, const std::string& title,
                           const std::vector<StatRow>& rows);

// The same one row at a time, so a run never holds all its rows: Add each
// row in query order, then Finish once.
class ReportBuilder {
public:
    ReportBuilder(const ReportDefinition& definition, const std::string& title);
    ~ReportBuilder();
    void Add(const StatRow& row);
    ReportDocument Finish();

private:
    struct Device;
    struct Group;
    ReportDocument document;
    std::vector<std::string> deviceOrder;
    std::map<std::string, std::unique_ptr<Device>> devices;
    // The device and group of the last row, and a key buffer.
    Device* lastDevice = nullptr;
    std::string lastDeviceName;
    Group* lastGroup = nullptr;
    std::string lastKey;
    std::string scratchKey;
};

// Accumulates samples for one group key; the measures come out by Value.
struct MeasureAccumulator {
    long long samples = 0;
    double sumAvg = 0, sumSquares = 0, sumMissed = 0;
    double maxRtt = 0, minRtt = 0;
    void Add(const StatRow& row);
    // AvgRTT mean of AVGRTT; MaxRTT largest MAXRTT; MinRTT smallest MINRTT;
    // StdDeviation the sample standard deviation of AVGRTT (0 below two
    // samples); %Missed the mean missed figure; %Available 100 - %Missed,
    // kept within 0..100; Samples the count.
    double Value(Measure measure) const;
};

// A measure's value as the tables show it ("12.5", "40", "7.21").
std::string FormatMeasure(Measure measure, double value);

// Day of the week, 0 = Sunday, of a yyyymmdd text; -1 when it is no date.
int WeekdayOf(const std::string& yyyymmdd);
// "2001/11/05" for "20011105" (other texts unchanged).
std::string NumericDateText(const std::string& yyyymmdd);

}  // namespace reportengine
