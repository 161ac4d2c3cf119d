#pragma once

#include "ReportFigures.h"

#include <optional>
#include <string>
#include <string_view>

namespace qh::report {

enum class Format { Text, Csv, Html, Json };

std::optional<Format> formatNamed(std::string_view name);

// The same figures four ways: a page for a browser (no script; charts drawn as inline SVG, the
// numbers in tables beside them), JSON for programs, CSV for spreadsheets, text for a terminal.
std::string render(const ReportFigures& figures, Format format);

std::string htmlReport(const ReportFigures& figures);
std::string jsonReport(const ReportFigures& figures);
std::string csvReport(const ReportFigures& figures);
std::string textReport(const ReportFigures& figures);

} // namespace qh::report
