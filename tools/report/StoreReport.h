#pragma once

#include "EventStore.h"
#include "ReportFigures.h"

namespace qh::report {

// The figures of every event in the store; false with the reason when the store cannot be read.
bool figuresOf(contentserver::EventStore& store, const RiddleBook* book, ReportFigures& figures, std::string& error);

// The content folder beside the served root (ROOT/.. when it holds GameData/scenariolist), or "".
std::string contentBeside(const std::string& servedRoot);

} // namespace qh::report
