#pragma once

#include <string>
#include <vector>

namespace qh::story {

// "quietholm-story lsp": the language server on standard input and output.
int runLanguageServer(const std::vector<std::string>& args);

} // namespace qh::story
