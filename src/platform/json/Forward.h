/*
 * Names the JSON types for code needing only pointers or references.
 */
#pragma once

namespace qh::json {
class Arena;
class Document;
class Node;
class Parser;
struct ParseError;
struct ParseOptions;
} // namespace qh::json
