// show --json and check --json: one JSON document for the whole run, the
// schema of which README.md documents ("hpsvrml --json").
#pragma once

#include "FileReport.h"

#include <nlohmann/json.hpp>

#include <string>

namespace hpscli {

// The figures and verdicts of one mesh.
nlohmann::ordered_json meshJson(const MeshFinding& mesh);

// Everything about one file; `tree` adds the scene's nodes one by one
// (show), else only their counts are given.
nlohmann::ordered_json fileJson(const FileReport& report, const hpsSeparator* tree = nullptr);

// The counts over the files of a run, from their fileJson objects.
nlohmann::ordered_json totalJson(const nlohmann::ordered_json& files);

// The whole document: {"program", "version", "command", "files", "total"}.
nlohmann::ordered_json runJson(const std::string& command, nlohmann::ordered_json files);

// Text of a document: indented, and any bytes of the file's text that are
// not UTF-8 replaced rather than thrown over.
std::string jsonText(const nlohmann::ordered_json& doc, int indent = 2);

} // namespace hpscli
