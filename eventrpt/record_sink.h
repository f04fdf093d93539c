// RecordSink: where normalising hands each record of the event log. The
// record file (for the export), the one-pass detail report and the one-pass
// downtime summary are sinks, so the reports need no second reading.
#pragma once

#include <string_view>

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // One record, without its line end; the view lives for the call only.
    virtual void Record(std::string_view record) = 0;
    // True once a record could not be kept (a write to disk failed).
    virtual bool Failed() const { return false; }
};
