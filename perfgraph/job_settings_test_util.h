// Test helper: prints a JobSettings field by field, so that a failed
// comparison of two records shows which field differs.
#pragma once

#include <ostream>

#include "perfgraph/job_settings.h"

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of JobSettings, here the global one. Texts stand in quotes so that an empty value or a blank at
// an end shows; quotes inside a text are not escaped. A field added to the record joins operator==
// by itself but must be added here by hand, or two unequal records could print alike.
inline void PrintTo(const JobSettings& j, std::ostream* os) {
    *os << "{jobName=\"" << j.jobName << "\" description=\"" << j.description
        << "\" reportFile=\"" << j.reportFile << "\" dataFile=\"" << j.dataFile
        << "\" sortMode=\"" << j.sortMode << "\" dateOption=" << j.dateOption
        << " rangeStart=\"" << j.rangeStart << "\" rangeEnd=\"" << j.rangeEnd
        << "\" exportFormat=" << j.exportFormat << " zoomPercent=" << j.zoomPercent
        << " zoomIndex=" << j.zoomIndex << " stampName=" << j.stampName
        << " mailDestination=" << j.mailDestination << " mailTo=\"" << j.mailTo
        << "\" mailCc=\"" << j.mailCc << "\" mailSubject=\"" << j.mailSubject
        << "\" mapCondition=" << j.mapCondition << " deviceCondition=" << j.deviceCondition
        << " mapText=\"" << j.mapText << "\" deviceText=\"" << j.deviceText
        << "\" mapClause=\"" << j.mapClause << "\" deviceClause=\"" << j.deviceClause
        << "\" selectionFormula=\"" << j.selectionFormula << "\" interactive=" << j.interactive
        << " exitAfterRun=" << j.exitAfterRun << " runStamp=\"" << j.runStamp
        << "\" argumentMessage=\"" << j.argumentMessage << "\"}";
}
